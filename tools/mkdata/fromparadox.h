#pragma once

// orvinta-mkdata --from-paradox OLD_DATA NEW_DATA: converts a collection kept
// in Paradox tables. The same folder twice converts it in place.
int convertFromParadox(int argc, char *argv[]);
