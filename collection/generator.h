#pragma once

#include "collection/schema.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace orv::collection {

// Fills a freshly created collection (see createCollection) with a small,
// realistic sample: eight countries with their coin units and notes, their
// regents, the alloys, and about thirty coin records, each with a drawn
// picture of both sides. Drawing lettering needs a QGuiApplication (the
// offscreen platform will do). Throws orv::Error; rows are committed only
// when all of them were written. The tables, their files and fields are those
// of `schema`; a field the sample has no value for is left blank.
void fillDemo(const QString &folder, const Schema &schema = collectionSchema());

// Fills a freshly created collection with `count` coin records (Regnr 1 to
// count) spread over sixty countries, with the countries, their regents and
// the alloys, and no pictures. The same seed always gives the same rows.
// Meant for benchmarks and large-collection tests; needs no QGuiApplication.
// Throws orv::Error. Tables and fields as fillDemo takes them.
void fillCoins(const QString &folder, int count, quint32 seed = 20261212, const Schema &schema = collectionSchema());

// One side of a coin, drawn 200 x 200 with a transparent background and
// stored as a picture field holds any picture (PNG): a disc coloured after
// the alloy, with a beaded rim. The obverse carries the country around the
// rim, the regent in the middle and the year; the reverse the face value, its
// unit and the year. Needs a QGuiApplication.
struct CoinArt
{
    QString country;
    QString regent;
    QString alloy;
    int year = 0;
    QString value; // "1", "1/2", "25" ...
    QString unit; // "Krone", "Øre" ...
};
QByteArray drawCoinPng(const CoinArt &art, bool obverse);

} // namespace orv::collection
