#pragma once

#include <QString>

struct sqlite3;

namespace orv::db {

// Danish alphabetical order with letter case ignored: accents are dropped,
// Æ (and Ä), Ø (and Ö) and Å come after Z in that order. Texts that differ
// only in case or accents are then ordered by their bytes, so the order is
// total and two texts compare equal only when they are the same text.
// Registered on every connection as the collation "DANISH".
int danishCompare(const char *a, int aLength, const char *b, int bLength);
int danishCompare(const QString &a, const QString &b);
// The same order weighed from the first byte of both texts, without the
// shortcut over the bytes they share: the indexes in the files were built by
// it, and danishCompare must never order two texts otherwise.
int danishCompareFromStart(const char *a, int aLength, const char *b, int bLength);

// Registers danishCompare as the collation "DANISH" on a connection. Every
// connection to a collection file needs it: the tables' text keys use it.
void registerDanishCollation(sqlite3 *db);

} // namespace orv::db
