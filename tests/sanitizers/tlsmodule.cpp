// A module with thread-local storage of its own, loaded at run time by the
// dynamic TLS check: glibc gives such a module its TLS block from malloc
// when a thread first touches it.

extern "C" {

__attribute__((visibility("default"))) __thread void *orv_tls_slot[2];

__attribute__((visibility("default"))) void *orv_tls_hold(void *p)
{
    orv_tls_slot[0] = p;
    return orv_tls_slot;
}
}
