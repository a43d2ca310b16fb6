#pragma once

#include <QString>

namespace orv::db {

// Danish alphabetical order with letter case ignored: accents are dropped,
// Æ (and Ä), Ø (and Ö) and Å come after Z in that order. Texts that differ
// only in case or accents are then ordered by their bytes, so the order is
// total and two texts compare equal only when they are the same text.
// Registered on every connection as the collation "DANISH".
int danishCompare(const char *a, int aLength, const char *b, int bLength);
int danishCompare(const QString &a, const QString &b);

} // namespace orv::db
