/*
 * String constants holding CREATE TABLE statements for the layout of the collection files the
 * import reads. Tests run them against an empty SQLite file to make their own fixtures, then
 * insert rows of their own. Being inline variables, they keep one definition however many test
 * files include the header.
 */
#pragma once

// The table layout of a collection file written by OpenNumismat 1.8, for
// fixtures that the tests make themselves.

namespace orv::test {

// The coins table of an OpenNumismat 1.8 collection file, column for column.
inline const char kCoinsTable[]
    = "CREATE TABLE coins (id INTEGER PRIMARY KEY, title TEXT, value NUMERIC, unit TEXT, country TEXT, year INTEGER, "
      "period TEXT, mint TEXT, mintmark TEXT, issuedate TEXT, type TEXT, series TEXT, subjectshort TEXT, status TEXT, "
      "material TEXT, fineness INTEGER, shape TEXT, diameter NUMERIC, thickness NUMERIC, weight NUMERIC, grade TEXT, "
      "edge TEXT, edgelabel TEXT, obvrev TEXT, quality TEXT, mintage INTEGER, dateemis TEXT, catalognum1 TEXT, "
      "catalognum2 TEXT, catalognum3 TEXT, catalognum4 TEXT, rarity TEXT, price1 NUMERIC, price2 NUMERIC, price3 "
      "NUMERIC, price4 NUMERIC, variety TEXT, obversevar TEXT, reversevar TEXT, edgevar TEXT, paydate TEXT, payprice "
      "NUMERIC, totalpayprice NUMERIC, saller TEXT, payplace TEXT, payinfo TEXT, saledate TEXT, saleprice NUMERIC, "
      "totalsaleprice NUMERIC, buyer TEXT, saleplace TEXT, saleinfo TEXT, note TEXT, image INTEGER, obverseimg "
      "INTEGER, obversedesign TEXT, obversedesigner TEXT, reverseimg INTEGER, reversedesign TEXT, reversedesigner "
      "TEXT, edgeimg INTEGER, subject TEXT, photo1 INTEGER, photo2 INTEGER, photo3 INTEGER, photo4 INTEGER, defect "
      "TEXT, storage TEXT, features TEXT, createdat TEXT, updatedat TEXT, quantity INTEGER, url TEXT, barcode TEXT, "
      "ruler TEXT, region TEXT, obverseengraver TEXT, reverseengraver TEXT, obversecolor TEXT, reversecolor TEXT, "
      "varietydesc TEXT, varietyimg INTEGER, format TEXT, condition TEXT, category TEXT, sort_id INTEGER, emitent "
      "TEXT, signaturetype TEXT, signature TEXT, signatureimg INTEGER, address TEXT, latitude NUMERIC, longitude "
      "NUMERIC, photo5 INTEGER, photo6 INTEGER, grader TEXT, seat TEXT, native_year TEXT, composition TEXT, material2 "
      "TEXT, width NUMERIC, height NUMERIC, technique TEXT, modification TEXT, axis INTEGER, real_weight NUMERIC, "
      "real_diameter NUMERIC, rating TEXT, buying_invoice TEXT, sale_invoice TEXT);";

// Three statements in one string, each closed by a semicolon: settings, whose NOT NULL UNIQUE
// title makes SQLite refuse a second row with the same title, and photos and images, which hold
// pictures as BLOB values. A runner that executes one statement per call has to split the string
// at the semicolons first.
inline const char kOtherTables[] = "CREATE TABLE settings (title CHAR NOT NULL UNIQUE, value CHAR);"
                                   "CREATE TABLE photos (id INTEGER PRIMARY KEY, title TEXT, image BLOB);"
                                   "CREATE TABLE images (id INTEGER PRIMARY KEY, image BLOB);";

} // namespace orv::test
