// The leak checker and the TLS of a module loaded at run time, as Qt's
// plugins and the libraries they bring have it.
//
// glibc takes such a module's TLS block from malloc, so under
// AddressSanitizer it is a heap chunk, and the sanitizer runtime (up to at
// least LLVM 16) guesses the block's bounds from the 16 bytes before it when
// the block starts 16 bytes into a page: it reads the allocator's own chunk
// header as glibc's, and the leak check at exit then scans a range that is no
// memory and dies ("Tracer caught signal 11"). Which chunk the block gets
// depends on every allocation before it, so in a program as large as the
// tests it strikes by chance: another plugin installed, another path.
//
// This program puts the block there on purpose and holds memory that only the
// TLS block points to. Run with the sanitizer options of CI it must end
// without a leak report and without the tracer's fault.
//   orv_dynamictls MODULE

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void *filler[1 << 16]; // kept: a freed chunk is not handed out again at once

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    void *module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto hold = reinterpret_cast<void **(*)(void *)>(dlsym(module, "orv_tls_hold"));
    if (!hold)
        return 2;
    void *held = std::malloc(8); // reachable only through the TLS block
    // Chunks of one size follow each other in the allocator: take them until
    // the next one starts 16 bytes into a page. The module's TLS block (two
    // pointers) is of that size.
    for (auto &f : filler) {
        f = std::malloc(2 * sizeof(void *));
        if ((reinterpret_cast<std::uintptr_t>(f) + 2 * 2 * sizeof(void *)) % 4096 == 16)
            break;
    }
    void **block = hold(held);
    std::printf("TLS block at %p, %u bytes into its page\n", static_cast<void *>(block),
                unsigned(reinterpret_cast<std::uintptr_t>(block) % 4096));
    return 0;
}
