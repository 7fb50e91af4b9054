#include "lunarephemeris.h"

#include <libnova/lunar.h>
#include <libnova/nutation.h>
#include <libnova/solar.h>

#include <QTimeZone>

#include <cmath>
#include <mutex>

namespace corvalen::lunarephemeris {

namespace {

constexpr double kJ2000 = 2451545.0;
constexpr double kSynodicMonth = 29.530588861;
constexpr double kTropicalYear = 365.242189;
constexpr double kDegree = M_PI / 180.0;
constexpr double kArcsecond = kDegree / 3600.0;

// Beijing's local mean time (116°25′ E) until the calendar moved to the zone time UTC+8 in 1929.
constexpr int kLocalMeanTimeOffset = 7 * 3600 + 45 * 60 + 40;
constexpr int kZoneTimeOffset = 8 * 3600;
constexpr double kZoneTimeFromUt = 2425612.5 - 8.0 / 24.0;   // 1929-01-01 00:00 at UTC+8

// The moon is seen where it was one light-time (about 1.28 s at its mean distance) earlier.
constexpr double kMoonLightTimeDays = 384400.0 / 299792.458 / 86400.0;

// libnova caches its last VSOP87 and nutation results in statics: one caller at a time.
std::mutex &LibnovaMutex()
{
    static std::mutex mutex;
    return mutex;
}

/**
 * Clears the upper halves of the AVX registers before a run of libnova's series. Qt's start-up
 * leaves them dirty, and the legacy SSE code of libnova and of libm's sine then pays a state
 * transition on every instruction: the same astronomy ran four to five times slower inside the
 * program than outside. The compiler keeps no values there, so clearing them changes nothing else.
 */
void ClearUpperVectorState()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        asm volatile("vzeroupper");
#endif
}

double Signed(double degrees) { return std::remainder(degrees, 360.0); }

// libnova's VSOP87 and ELP 2000-82B positions are both referred to the mean ecliptic and equinox
// of J2000. The calendar needs longitudes of date, so each is carried along by the precession in
// ecliptic coordinates (IAU 1976, from J2000) before the nutation in longitude is added.
double LongitudeOfDate(const ln_lnlat_posn &j2000, double jde)
{
    const double t = (jde - kJ2000) / 36525.0;
    const double eta = (47.0029 * t - 0.03302 * t * t + 0.000060 * t * t * t) * kArcsecond;
    const double pi = 174.876384 * kDegree - (869.8089 * t - 0.03536 * t * t) * kArcsecond;
    const double p = (5029.0966 * t + 1.11113 * t * t - 0.000006 * t * t * t) * kArcsecond;
    const double lambda0 = j2000.lng * kDegree;
    const double beta0 = j2000.lat * kDegree;
    const double a = std::cos(eta) * std::cos(beta0) * std::sin(pi - lambda0) - std::sin(eta) * std::sin(beta0);
    const double b = std::cos(beta0) * std::cos(pi - lambda0);
    ln_nutation nutation{};
    ln_get_nutation(jde, &nutation);
    return (p + pi - std::atan2(a, b)) / kDegree + nutation.longitude;
}

// The sun's apparent longitude: geometric, of date, less the annual aberration.
double SunLongitude(double jde)
{
    ln_helio_posn sun{};
    ln_get_solar_geom_coords(jde, &sun);
    const ln_lnlat_posn j2000{sun.L, sun.B};
    return LongitudeOfDate(j2000, jde) - 20.4898 / 3600.0 / sun.R;
}

// The moon's apparent longitude: where it was one light-time earlier, of date. `truncation` drops
// the series' terms below that amplitude (radians); 0 keeps all of them.
double MoonLongitude(double jde, double truncation)
{
    ln_lnlat_posn j2000{};
    ln_get_lunar_ecl_coords(jde - kMoonLightTimeDays, &j2000, truncation);
    return LongitudeOfDate(j2000, jde);
}

/**
 * The root of a smooth angle function (degrees, signed) near two first guesses, by the secant rule.
 * The secant rule's error after a step is about curvature · e0 · e1, e0 and e1 the distances of the
 * last two points from the root, where curvature bounds |f''| / (2 |f'|) per day; it stops when
 * that bound is below a tenth of a second.
 */
template <typename Function>
double SecantRoot(Function f, double t0, double t1, double curvature)
{
    constexpr double kTolerance = 0.1 / 86400.0;
    double f0 = f(t0);
    double f1 = f(t1);
    for (int step = 0; step < 30 && f1 != f0; ++step) {
        const double t2 = t1 - f1 * (t1 - t0) / (f1 - f0);
        if (curvature * std::abs(t2 - t0) * std::abs(t2 - t1) < kTolerance || std::abs(t2 - t1) < 1e-9)
            return t2;
        t0 = t1;
        f0 = f1;
        t1 = t2;
        f1 = f(t1);
    }
    return t1;
}

// |f''| / (2 |f'|) per day: the sun's motion varies by ±3 % a year, the moon's elongation rate
// (11 to 15° a day) by up to 0.4° a day per day.
constexpr double kSunCurvature = 0.001;
constexpr double kMoonCurvature = 0.03;

// A first guess for new moon `k` within about a minute: the mean lunation with its main periodic terms.
double NewMoonGuessJde(int k)
{
    const double T = k / 1236.85;
    const double jde = 2451550.09766 + kSynodicMonth * k + 0.00015437 * T * T;
    const double e = 1.0 - 0.002516 * T;
    const double m = (2.5534 + 29.10535670 * k) * kDegree;
    const double mm = (201.5643 + 385.81693528 * k + 0.0107582 * T * T) * kDegree;
    const double f = (160.7108 + 390.67050284 * k - 0.0016118 * T * T) * kDegree;
    const double omega = (124.7746 - 1.56375588 * k + 0.0020672 * T * T) * kDegree;
    return jde - 0.40720 * std::sin(mm) + 0.17241 * e * std::sin(m) + 0.01608 * std::sin(2 * mm)
           + 0.01039 * std::sin(2 * f) + 0.00739 * e * std::sin(mm - m) - 0.00514 * e * std::sin(mm + m)
           + 0.00208 * e * e * std::sin(2 * m) - 0.00111 * std::sin(mm - 2 * f) - 0.00057 * std::sin(mm + 2 * f)
           + 0.00056 * e * std::sin(2 * mm + m) - 0.00042 * std::sin(3 * mm) + 0.00042 * e * std::sin(m + 2 * f)
           + 0.00038 * e * std::sin(m - 2 * f) - 0.00024 * e * std::sin(2 * mm - m) - 0.00017 * std::sin(omega)
           - 0.00007 * std::sin(mm + 2 * m) + 0.00004 * std::sin(2 * mm - 2 * f) + 0.00004 * std::sin(3 * m)
           + 0.00003 * std::sin(mm + m - 2 * f) + 0.00003 * std::sin(2 * mm + 2 * f)
           - 0.00003 * std::sin(mm + m + 2 * f) + 0.00003 * std::sin(mm - m + 2 * f);
}

// The elongation's rate (degrees a day) near new moon `k` from the largest terms of the moon's and
// the sun's motion: within a few tenths of a per cent, enough for one Newton step from the guess.
double ElongationRate(double jde)
{
    const double T = (jde - kJ2000) / 36525.0;
    const double d = (297.8501921 + 445267.1114034 * T) * kDegree;
    const double m = (357.5291092 + 35999.0502909 * T) * kDegree;
    const double mm = (134.9633964 + 477198.8675055 * T) * kDegree;
    const double f = (93.2720950 + 483202.0175233 * T) * kDegree;
    constexpr double rd = 12.190749, rm = 0.985600, rmm = 13.064993, rf = 13.229350;
    const double moon = 13.176396
                        + kDegree * (6.288774 * rmm * std::cos(mm) + 1.274027 * (2 * rd - rmm) * std::cos(2 * d - mm)
                                     + 0.658314 * 2 * rd * std::cos(2 * d) + 0.213618 * 2 * rmm * std::cos(2 * mm)
                                     - 0.185116 * rm * std::cos(m) - 0.114332 * 2 * rf * std::cos(2 * f)
                                     + 0.058793 * 2 * (rd - rmm) * std::cos(2 * d - 2 * mm)
                                     + 0.057066 * (2 * rd - rm - rmm) * std::cos(2 * d - m - mm)
                                     + 0.053322 * (2 * rd + rmm) * std::cos(2 * d + mm)
                                     + 0.045758 * (2 * rd - rm) * std::cos(2 * d - m)
                                     - 0.040923 * (rm - rmm) * std::cos(m - mm) - 0.034720 * rd * std::cos(d)
                                     - 0.030383 * (rm + rmm) * std::cos(m + mm));
    const double sun = 0.985647 + kDegree * (1.914602 * rm * std::cos(m) + 0.019993 * 2 * rm * std::cos(2 * m));
    return moon - sun;
}

int OffsetSeconds(double jdUt) { return jdUt < kZoneTimeFromUt ? kLocalMeanTimeOffset : kZoneTimeOffset; }

// Signed distance (days) of an instant from the nearest midnight of the calendar's local time.
double DaysFromMidnight(double jdUt)
{
    const double local = jdUt + 0.5 + OffsetSeconds(jdUt) / 86400.0;
    return local - std::round(local);
}

// Julian day (0h UT) of 1 January of a Gregorian year.
double NewYearJd(int year)
{
    const int y = year - 1;
    return 1721425.5 + 365.0 * y + y / 4 - y / 100 + y / 400;
}

} // namespace

const char *SolarTermName(int index)
{
    static const char *const names[24] = {
        "小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨", "立夏", "小满", "芒种", "夏至",
        "小暑", "大暑", "立秋", "处暑", "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至",
    };
    return index >= 0 && index < 24 ? names[index] : "";
}

double DeltaTSeconds(double jdUt)
{
    // Polynomial fits to the observed values (Espenak and Meeus) and their extrapolation after 2005.
    // libnova's own estimate runs away after 2000 (about 128 s for 2020 against an observed 69 s).
    const double y = 2000.0 + (jdUt - kJ2000) / 365.25;
    if (y < 1900) {
        const double t = y - 1860;
        return 7.62 + 0.5737 * t - 0.251754 * t * t + 0.01680668 * std::pow(t, 3)
               - 0.0004473624 * std::pow(t, 4) + std::pow(t, 5) / 233174;
    }
    if (y < 1920) {
        const double t = y - 1900;
        return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * std::pow(t, 3) - 0.000197 * std::pow(t, 4);
    }
    if (y < 1941) {
        const double t = y - 1920;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * std::pow(t, 3);
    }
    if (y < 1961) {
        const double t = y - 1950;
        return 29.07 + 0.407 * t - t * t / 233 + std::pow(t, 3) / 2547;
    }
    if (y < 1986) {
        const double t = y - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - std::pow(t, 3) / 718;
    }
    if (y < 2005) {
        const double t = y - 2000;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * std::pow(t, 3)
               + 0.000651814 * std::pow(t, 4) + 0.00002373599 * std::pow(t, 5);
    }
    if (y < 2050) {
        const double t = y - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    const double u = (y - 1820) / 100;
    return -20 + 32 * u * u - 0.5628 * (2150 - y);
}

namespace {

double SolarTermTarget(int index) { return std::fmod(285.0 + 15.0 * index, 360.0); }

} // namespace

double SolarTermGuessUt(int year, int index)
{
    // 小寒 falls about the sixth of January, the terms follow about every 15.2 days; the sun's mean
    // longitude and equation of centre bring the guess within minutes.
    const double guessUt = NewYearJd(year) + 5.0 + index * kTropicalYear / 24.0;
    const double T = (guessUt - kJ2000) / 36525.0;
    const double anomaly = (357.52911 + 35999.05029 * T) * kDegree;
    const double roughLongitude = 280.46646 + 36000.76983 * T + 1.914602 * std::sin(anomaly)
                                  + 0.019993 * std::sin(2 * anomaly);
    return guessUt - Signed(roughLongitude - SolarTermTarget(index)) / 0.9856;
}

double SolarTermUt(int year, int index)
{
    const double target = SolarTermTarget(index);
    const double guessUt = SolarTermGuessUt(year, index);
    const double ttMinusUt = DeltaTSeconds(guessUt) / 86400.0;
    std::lock_guard lock(LibnovaMutex());
    ClearUpperVectorState();
    const auto offset = [target](double jde) { return Signed(SunLongitude(jde) - target); };
    const double jde = SecantRoot(offset, guessUt + ttMinusUt, guessUt + ttMinusUt + 0.01, kSunCurvature);
    return jde - DeltaTSeconds(jde - ttMinusUt) / 86400.0;
}

namespace {

// ELP 2000-82B without its terms under 1e-8 rad costs a fifteenth of the whole series; over 1900–2100
// the longitude moves by under 0.2″, the new moon by under half a second.
constexpr double kMoonTruncation = 1e-8;
// Where the truncated series puts a new moon this close to the calendar's midnight, the day could
// depend on what it left out, so the whole series decides.
constexpr double kWholeSeriesNearMidnight = 60.0 / 86400.0;

double NewMoonJde(int lunation, double truncation)
{
    const double guess = NewMoonGuessJde(lunation);
    const auto elongation = [truncation](double jde) {
        return Signed(MoonLongitude(jde, truncation) - SunLongitude(jde));
    };
    // One Newton step with the rate from the main terms is good to a fraction of a second when the
    // guess was within two minutes; otherwise the secant rule goes on from there.
    const double offset = elongation(guess);
    const double step = offset / ElongationRate(guess);
    const double jde = guess - step;
    if (std::abs(step) > 120.0 / 86400.0)
        return SecantRoot(elongation, guess, jde, kMoonCurvature);
    return jde;
}

} // namespace

double NewMoonUt(int lunation)
{
    std::lock_guard lock(LibnovaMutex());
    ClearUpperVectorState();
    double jde = NewMoonJde(lunation, kMoonTruncation);
    double ut = jde - DeltaTSeconds(jde) / 86400.0;
    if (std::abs(DaysFromMidnight(ut)) < kWholeSeriesNearMidnight) {
        jde = NewMoonJde(lunation, 0);
        ut = jde - DeltaTSeconds(jde) / 86400.0;
    }
    return ut;
}

int LunationNear(double jdUt)
{
    return int(std::lround((jdUt - 2451550.09766) / kSynodicMonth));
}

QDateTime BeijingTime(double jdUt)
{
    const int offset = OffsetSeconds(jdUt);
    const double local = jdUt + 0.5 + offset / 86400.0;
    const double day = std::floor(local);
    const qint64 milliseconds = std::llround((local - day) * 86400000.0);
    return QDateTime(QDate::fromJulianDay(qint64(day)), QTime(0, 0), QTimeZone(offset)).addMSecs(milliseconds);
}

qint64 BeijingDay(double jdUt)
{
    return qint64(std::floor(jdUt + 0.5 + OffsetSeconds(jdUt) / 86400.0));
}

} // namespace corvalen::lunarephemeris
