#pragma once

#include <QDateTime>

namespace corvalen {

/**
 * The astronomical instants the Chinese calendar is built on, computed from the apparent geocentric
 * positions of the sun (VSOP87) and the moon (ELP 2000-82B) of libnova: a solar term is the instant
 * the sun's apparent ecliptic longitude reaches a multiple of 15°, a new moon the instant the moon's
 * apparent longitude equals the sun's. Instants are Julian days in Universal Time; the calendar's day
 * is the civil day in Beijing (UTC+8, Beijing's local mean time before 1929). New moons come from the
 * lunar series without its smallest terms (within half a second of the whole series), and from the
 * whole series where that puts them within a minute of the calendar's midnight. Each call computes;
 * callers cache. Safe to call from several threads (libnova keeps static caches, so calls are
 * serialized).
 */
namespace lunarephemeris {

/** The 24 solar terms in the order they fall in a Gregorian year: 小寒 (285°) first, 冬至 last. */
const char *SolarTermName(int index);
/** True for the twelve principal terms (中气): the sun at a multiple of 30°, 大寒, 雨水 … 冬至. */
constexpr bool IsPrincipalTerm(int index) { return index % 2 == 1; }

/** The instant of solar term `index` (0 = 小寒 … 23 = 冬至) of Gregorian year `year`. */
double SolarTermUt(int year, int index);

/**
 * A first guess of that instant from the sun's mean motion and equation of centre, within minutes
 * of it (well within a day) and costing none of the series: enough to tell on which days the term
 * surely does not fall.
 */
double SolarTermGuessUt(int year, int index);
/** The instant of new moon number `lunation`, counted from the new moon of 2000-01-06. */
double NewMoonUt(int lunation);
/** The number of the new moon nearest to the instant (within a day or so of the true one). */
int LunationNear(double jdUt);

/** TT − UT in seconds for the instant. */
double DeltaTSeconds(double jdUt);
/** The calendar's local time of an instant, as a wall-clock date and time (no time zone). */
QDateTime BeijingTime(double jdUt);
/** The Julian day number of the calendar day an instant falls on. */
qint64 BeijingDay(double jdUt);

} // namespace lunarephemeris
} // namespace corvalen
