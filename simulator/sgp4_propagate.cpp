// SGP4 and SDP4 with the deep-space lunar-solar and resonance terms, as published in Spacetrack Report
// No. 3 (the original model, not its later revision). Every call initialises afresh (the caller sets iflag
// before each call), so all per-satellite constants live in locals of one call: the propagation is
// re-entrant and safe on any thread.
#include <cmath>
#include <limits>
#include <numbers>

#include "simulator/sgp4.h"

namespace tidewell {

namespace {

constexpr double kPropagatePi = std::numbers::pi;
constexpr double tothrd = 2.0 / 3.0;
constexpr double e6a = 1e-6;
// The default s, about 1.01223 earth radii, kept while the perigee is 156 km or higher.
constexpr double s_const = ae * (1 + 78.0 / xkmper);

// Constants of the deep-space routine.
constexpr double zns = 1.19459e-5, c1ss = 2.9864797e-6, zes = 0.01675;
constexpr double znl = 1.5835218e-4, c1l = 4.7968065e-7, zel = 0.05490;
constexpr double zcosis = 0.91744867, zsinis = 0.39785416, zsings = -0.98088458, zcosgs = 0.1945905;
constexpr double q22 = 1.7891679e-6, q31 = 2.1460748e-6, q33 = 2.2123015e-7;
constexpr double g22 = 5.7686396, g32 = 0.95240898, g44 = 1.8014998, g52 = 1.0508330, g54 = 4.4108898;
constexpr double root22 = 1.7891679e-6, root32 = 3.7393792e-7, root44 = 7.3636953e-9, root52 = 1.1428639e-7,
                 root54 = 2.1765803e-9;
// Rate of the Greenwich angle in radians per minute, equal to earth_rotation_rate times 60.
// Secular adds it to thgr to carry the angle from the epoch to the wanted time.
constexpr double thdt = 4.3752691e-3;

// Initialisation shared by both models: the un-Kozai'd mean motion and semi-major axis and the secular
// rates.
struct Common {
  // xnodp and aodp are the recovered mean motion and semi-major axis that both models use instead
  // of the printed xno. The angle functions belong to the epoch inclination and stay so in
  // FinishState, even when the deep-space model passes it a changed inclination.
  double cosio, sinio, theta2, x3thm1, x1mth2, x7thm1, eosq, betao2, betao, xnodp, aodp;
  double s4, qoms24, tsi, eta, etasq, eeta, psisq, coef, coef1, c1, c2, c4, a3ovk2;
  // The three dot values are rates in radians per minute, while xnodcf and t2cof multiply the
  // square of the time. perige is a height in km, unlike the lengths in earth radii around it.
  double xmdot, omgdot, xnodot, xnodcf, t2cof, xlcof, aycof, perige;
};

bool InitCommon(const TSGPSatellite& sat, Common& c) {
  const double xke = Xke();
  // Written as negated conditions so that NaN fails too. An eccentricity of 1 or more would make
  // betao2 zero or negative, and it is divided by and put under a root below.
  if (!(sat.xno > 0) || !(sat.eo >= 0 && sat.eo < 1)) return false;
  const double a1 = std::pow(xke / sat.xno, tothrd);
  c.cosio = std::cos(sat.xincl);
  c.theta2 = c.cosio * c.cosio;
  c.x3thm1 = 3 * c.theta2 - 1;
  c.eosq = sat.eo * sat.eo;
  c.betao2 = 1 - c.eosq;
  c.betao = std::sqrt(c.betao2);
  // The printed mean motion contains an average effect of ck2. It is taken out in two rounds: a1
  // gives a first correction del1, the improved axis ao gives delo, and delo yields the final
  // values. The TSGPSatellite constructor repeats this to set ideep, so the two must agree.
  const double del1 = 1.5 * ck2 * c.x3thm1 / (a1 * a1 * c.betao * c.betao2);
  const double ao = a1 * (1 - del1 * (0.5 * tothrd + del1 * (1 + 134.0 / 81.0 * del1)));
  const double delo = 1.5 * ck2 * c.x3thm1 / (ao * ao * c.betao * c.betao2);
  c.xnodp = sat.xno / (1 + delo);
  c.aodp = ao / (1 - delo);

  // Perigee below 156 km: the atmosphere's s and qoms2t are adjusted.
  c.s4 = s_const;
  c.qoms24 = Qoms2t();
  c.perige = (c.aodp * (1 - sat.eo) - ae) * xkmper;
  // The limits join without a jump. At 156 km, s4 is 156 - 78 = 78, the default; at 98 km it is
  // 20, the floor below that. A perigee of 120 km gives 42, so qoms24 is built from 120 - 42 = 78
  // km. s4 is in km until the last line of the block, so qoms24 has to be computed before it.
  if (c.perige < 156) {
    c.s4 = c.perige - 78;
    if (c.perige <= 98) c.s4 = 20;
    c.qoms24 = std::pow((120 - c.s4) * ae / xkmper, 4);
    c.s4 = c.s4 / xkmper + ae;
  }
  const double pinvsq = 1 / (c.aodp * c.aodp * c.betao2 * c.betao2);
  c.tsi = 1 / (c.aodp - c.s4);
  c.eta = c.aodp * sat.eo * c.tsi;
  c.etasq = c.eta * c.eta;
  c.eeta = sat.eo * c.eta;
  // eta exceeds 1 when the perigee lies below s4, and the power 3.5 of a negative base would be
  // NaN; the absolute value prevents that.
  c.psisq = std::fabs(1 - c.etasq);
  c.coef = c.qoms24 * std::pow(c.tsi, 4);
  c.coef1 = c.coef / std::pow(c.psisq, 3.5);
  c.c2 = c.coef1 * c.xnodp *
         (c.aodp * (1 + 1.5 * c.etasq + c.eeta * (4 + c.etasq)) +
          0.75 * ck2 * c.tsi / c.psisq * c.x3thm1 * (8 + 3 * c.etasq * (8 + c.etasq)));
  // c1 carries the whole dependence on bstar into xnodcf, t2cof and the polynomial in time. With
  // bstar 0 the orbit keeps its size.
  c.c1 = sat.bstar * c.c2;
  c.sinio = std::sin(sat.xincl);
  c.a3ovk2 = -xj3 / ck2 * ae * ae * ae;
  c.x1mth2 = 1 - c.theta2;
  c.c4 = 2 * c.xnodp * c.coef1 * c.aodp * c.betao2 *
         (c.eta * (2 + 0.5 * c.etasq) + sat.eo * (0.5 + 2 * c.etasq) -
          2 * ck2 * c.tsi / (c.aodp * c.psisq) *
              (-3 * c.x3thm1 * (1 - 2 * c.eeta + c.etasq * (1.5 - 0.5 * c.eeta)) +
               0.75 * c.x1mth2 * (2 * c.etasq - c.eeta * (1 + c.etasq)) * std::cos(2 * sat.omegao)));
  const double theta4 = c.theta2 * c.theta2;
  const double temp1 = 3 * ck2 * pinvsq * c.xnodp;
  const double temp2 = temp1 * ck2 * pinvsq;
  const double temp3 = 1.25 * ck4 * pinvsq * pinvsq * c.xnodp;
  // xmdot contains the mean motion itself plus corrections, while omgdot and xnodot are
  // corrections only. For an inclination below 90 degrees xhdot1 is negative, so the node drifts
  // westward. The leading part of omgdot vanishes where 5 cos^2 of the inclination is 1, near 63.4
  // degrees.
  c.xmdot = c.xnodp + 0.5 * temp1 * c.betao * c.x3thm1 + 0.0625 * temp2 * c.betao * (13 - 78 * c.theta2 + 137 * theta4);
  const double x1m5th = 1 - 5 * c.theta2;
  c.omgdot = -0.5 * temp1 * x1m5th + 0.0625 * temp2 * (7 - 114 * c.theta2 + 395 * theta4) +
             temp3 * (3 - 36 * c.theta2 + 49 * theta4);
  const double xhdot1 = -temp1 * c.cosio;
  c.xnodot = xhdot1 + (0.5 * temp2 * (4 - 19 * c.theta2) + 2 * temp3 * (3 - 7 * c.theta2)) * c.cosio;
  c.xnodcf = 3.5 * c.betao2 * xhdot1 * c.c1;
  c.t2cof = 1.5 * c.c1;
  c.xlcof = 0.125 * c.a3ovk2 * c.sinio * (3 + 5 * c.cosio) / (1 + c.cosio);
  c.aycof = 0.25 * c.a3ovk2 * c.sinio;
  c.x7thm1 = 7 * c.theta2 - 1;
  return true;
}

// Long-period periodics, Kepler's equation, short-period periodics and the orientation vectors, shared by
// both models. False when the elements have left the range the model holds for.
bool FinishState(const Common& c, double a, double e, double xl, double omega, double xnode, double xinc, vector& pos,
                 vector& vel) {
  // xl is the sum of mean anomaly, argument of perigee and node, so the caller has to build it
  // from the same omega and xnode that it passes. a is in earth radii and already includes drag.
  const double xke = Xke();
  // Drag terms can carry a nearly circular orbit slightly below zero eccentricity, so a small
  // negative e is accepted. beta depends on its square only. NaN in e or a fails here.
  if (!(e > -0.001 && e < 1.0) || !(a > 0)) return false;
  const double beta = std::sqrt(1 - e * e);
  const double xn = xke / std::pow(a, 1.5);

  // Working with e cos(omega) and e sin(omega) instead of e and omega keeps the equations regular
  // for a circular orbit, where the perigee has no direction. The long-period terms are simply
  // added to ayn and xlt.
  const double axn = e * std::cos(omega);
  double temp = 1 / (a * beta * beta);
  const double xll = temp * c.xlcof * axn;
  const double aynl = temp * c.aycof;
  const double xlt = xl + xll;
  const double ayn = e * std::sin(omega) + aynl;

  // Taking the node off the longitude leaves an angle counted from the node. Reducing it to one
  // turn gives the iteration a small starting value.
  const double capu = Fmod2p(xlt - xnode);
  double temp2 = capu;
  double sinepw = 0, cosepw = 0, temp3 = 0, temp4 = 0, temp5 = 0, temp6 = 0;
  // Newton's method on Kepler's equation in these components. With axn 0.1, ayn 0 and capu 1 the
  // first pass gives 1.08895 and the second 1.08860. The loop ends on a change of at most 1e-6, or
  // after ten passes with what it has. The sines and cosines used below belong to the angle before
  // the last change.
  for (int i = 1; i <= 10; ++i) {
    sinepw = std::sin(temp2);
    cosepw = std::cos(temp2);
    temp3 = axn * sinepw;
    temp4 = ayn * cosepw;
    temp5 = axn * cosepw;
    temp6 = ayn * sinepw;
    const double epw = (capu - temp4 + temp3 - temp2) / (1 - temp5 - temp6) + temp2;
    if (std::fabs(epw - temp2) <= e6a) break;
    temp2 = epw;
  }

  // temp3 to temp6 still hold the products of the last pass; they must be used here, before temp3
  // is given another meaning below.
  const double ecose = temp5 + temp6;
  const double esine = temp3 - temp4;
  const double elsq = axn * axn + ayn * ayn;
  temp = 1 - elsq;
  // e was tested on entry, but ayn has since gained the long-period term, so the combined
  // eccentricity needs its own test before the root and the division by pl.
  if (!(temp > 0)) return false;
  const double pl = a * temp;
  const double r = a * (1 - ecose);
  if (!(r > 0) || !(pl > 0)) return false;
  double temp1 = 1 / r;
  // rdot is the speed along the radius and rfdot the speed across it, both in earth radii per
  // minute.
  const double rdot = xke * std::sqrt(a) * esine * temp1;
  const double rfdot = xke * std::sqrt(pl) * temp1;
  temp2 = a * temp1;
  const double betal = std::sqrt(temp);
  temp3 = 1 / (1 + betal);
  const double cosu = temp2 * (cosepw - axn + ayn * esine * temp3);
  const double sinu = temp2 * (sinepw - ayn - axn * esine * temp3);
  // The angle from the node to the satellite in the orbital plane. Both sine and cosine are kept,
  // so the double-angle values need no further trigonometric calls.
  const double u = AcTan(sinu, cosu);
  const double sin2u = 2 * sinu * cosu;
  const double cos2u = 2 * cosu * cosu - 1;
  temp = 1 / pl;
  temp1 = ck2 * temp;
  temp2 = temp1 * temp;

  // The short-period terms repeat twice per revolution, hence sin2u and cos2u. They adjust radius,
  // angle, node, inclination and both speeds; the uncorrected u is used in all of them, so the
  // order of these lines does not matter.
  const double rk = r * (1 - 1.5 * temp2 * betal * c.x3thm1) + 0.5 * temp1 * c.x1mth2 * cos2u;
  const double uk = u - 0.25 * temp2 * c.x7thm1 * sin2u;
  const double xnodek = xnode + 1.5 * temp2 * c.cosio * sin2u;
  const double xinck = xinc + 1.5 * temp2 * c.cosio * c.sinio * cos2u;
  const double rdotk = rdot - xn * temp1 * c.x1mth2 * sin2u;
  const double rfdotk = rfdot + xn * temp1 * (c.x1mth2 * cos2u + 1.5 * c.x3thm1);
  // Below the earth's surface: the orbit has decayed and the state means nothing.
  if (!(rk >= 1.0)) return false;

  // Builds two unit vectors: u points to the satellite, v lies 90 degrees ahead of it in the
  // orbital plane. With node and inclination 0 they are (cos uk, sin uk, 0) and (-sin uk, cos uk,
  // 0). Position is rk along u; velocity is rdotk along u plus rfdotk along v.
  const double sinuk = std::sin(uk), cosuk = std::cos(uk);
  const double sinik = std::sin(xinck), cosik = std::cos(xinck);
  const double sinnok = std::sin(xnodek), cosnok = std::cos(xnodek);
  const double xmx = -sinnok * cosik;
  const double xmy = cosnok * cosik;
  const double ux = xmx * sinuk + cosnok * cosuk;
  const double uy = xmy * sinuk + sinnok * cosuk;
  const double uz = sinik * sinuk;
  const double vx = xmx * cosuk - cosnok * sinuk;
  const double vy = xmy * cosuk - sinnok * sinuk;
  const double vz = sinik * cosuk;
  pos.x = rk * ux;
  pos.y = rk * uy;
  pos.z = rk * uz;
  vel.x = rdotk * ux + rfdotk * vx;
  vel.y = rdotk * uy + rfdotk * vy;
  vel.z = rdotk * uz + rfdotk * vz;
  // One NaN or infinite component makes the sum non-finite, so a single test covers all six.
  return std::isfinite(pos.x + pos.y + pos.z + vel.x + vel.y + vel.z);
}

// Moves the epoch elements forward by tsince minutes, which may be negative, and leaves the
// geometry to FinishState. Rates give the angles, and polynomials in time give the effect of drag
// on size, eccentricity and longitude.
bool Sgp4(const TSGPSatellite& sat, double tsince, vector& pos, vector& vel) {
  Common c;
  if (!InitCommon(sat, c)) return false;
  // Perigee below 220 km: the simplified drag terms.
  const bool isimp = (c.aodp * (1 - sat.eo) / ae) < (220 / xkmper + ae);
  // Divides by the eccentricity, so for a nearly circular orbit it is set to 0, which also removes
  // omgcof. xmcof has the same kind of guard on eeta.
  const double c3 = sat.eo > 1e-4 ? c.coef * c.tsi * c.a3ovk2 * c.xnodp * ae * c.sinio / sat.eo : 0.0;
  const double c5 = 2 * c.coef1 * c.aodp * c.betao2 * (1 + 2.75 * (c.etasq + c.eeta) + c.eeta * c.etasq);
  const double omgcof = sat.bstar * c3 * std::cos(sat.omegao);
  const double xmcof = c.eeta != 0 ? -tothrd * c.coef * sat.bstar * ae / c.eeta : 0.0;
  // delmo and sinmo are the epoch values of terms computed again at tsince. Subtracting them makes
  // the corrections 0 at the epoch, where the mean elements must come out unchanged.
  const double delmo = std::pow(1 + c.eta * std::cos(sat.xmo), 3);
  const double sinmo = std::sin(sat.xmo);
  // These stay 0 for a low perigee, where only the linear and quadratic drag terms are used. The
  // block below builds them in order, since d3 and d4 share temp and the t coefficients need the d
  // values.
  double d2 = 0, d3 = 0, d4 = 0, t3cof = 0, t4cof = 0, t5cof = 0;
  if (!isimp) {
    const double c1sq = c.c1 * c.c1;
    d2 = 4 * c.aodp * c.tsi * c1sq;
    const double temp = d2 * c.tsi * c.c1 / 3;
    d3 = (17 * c.aodp + c.s4) * temp;
    d4 = 0.5 * temp * c.aodp * c.tsi * (221 * c.aodp + 31 * c.s4) * c.c1;
    t3cof = d2 + 2 * c1sq;
    t4cof = 0.25 * (3 * d3 + c.c1 * (12 * d2 + 10 * c1sq));
    t5cof = 0.2 * (3 * d4 + 12 * c.c1 * d3 + 6 * d2 * d2 + 15 * c1sq * (2 * d2 + c1sq));
  }

  const double xmdf = sat.xmo + c.xmdot * tsince;
  const double omgadf = sat.omegao + c.omgdot * tsince;
  const double xnoddf = sat.xnodeo + c.xnodot * tsince;
  double omega = omgadf;
  double xmp = xmdf;
  const double tsq = tsince * tsince;
  const double xnode = xnoddf + c.xnodcf * tsq;
  double tempa = 1 - c.c1 * tsince;
  double tempe = sat.bstar * c.c4 * tsince;
  double templ = c.t2cof * tsq;
  if (!isimp) {
    const double delomg = omgcof * tsince;
    const double delm = xmcof * (std::pow(1 + c.eta * std::cos(xmdf), 3) - delmo);
    const double temp = delomg + delm;
    // The same temp is added to the mean anomaly and taken from the argument of perigee. Their
    // sum, and so xl, does not change; only the direction of the perigee does.
    xmp = xmdf + temp;
    omega = omgadf - temp;
    const double tcube = tsq * tsince;
    const double tfour = tsince * tcube;
    tempa = tempa - d2 * tsq - d3 * tcube - d4 * tfour;
    // Uses the corrected xmp, so it has to follow the lines above.
    tempe = tempe + sat.bstar * c5 * (std::sin(xmp) - sinmo);
    templ = templ + t3cof * tcube + tfour * (t4cof + tsince * t5cof);
  }
  // tempa scales the square root of the axis, so it enters squared. At tsince 0 it is 1 and a
  // equals aodp.
  const double a = c.aodp * tempa * tempa;
  const double e = sat.eo - tempe;
  const double xl = xmp + omega + xnode + c.xnodp * templ;
  return FinishState(c, a, e, xl, omega, xnode, sat.xincl, pos, vel);
}

// The deep-space routine: its initialisation, secular and periodic parts.
struct Deep {
  // Epoch values.
  double eo, xincl, omegao, xnodeo, xmo;
  // thgr is the Greenwich angle at the epoch, and xlamo and xfact are the start angle and rate
  // offset of the resonance integrator. xqncl keeps the epoch inclination, which decides how
  // Periodics applies its corrections.
  double siniq, cosiq, eqsq, xqncl, thgr, xnq, omegaq, xlamo, xfact, omgdt;
  // Lunar-solar secular rates and periodic coefficients.
  double sse = 0, ssi = 0, ssl = 0, ssh = 0, ssg = 0;
  // These are the solar coefficients; the next line holds their lunar counterparts. Init works in
  // the lunar set for both bodies and copies the first result here.
  double se2 = 0, si2 = 0, sl2 = 0, sgh2 = 0, sh2 = 0, se3 = 0, si3 = 0, sl3 = 0, sgh3 = 0, sh3 = 0, sl4 = 0, sgh4 = 0;
  double ee2 = 0, e3 = 0, xi2 = 0, xi3 = 0, xl2 = 0, xl3 = 0, xl4 = 0, xgh2 = 0, xgh3 = 0, xgh4 = 0, xh2 = 0, xh3 = 0;
  double zmos = 0, zmol = 0;
  // Resonance.
  bool iresfl = false, isynfl = false;
  // The ten d values serve half-day orbits. del1 to del3 with the fasx angles serve one-day
  // orbits, and isynfl tells DotTerms which set to use.
  double d2201 = 0, d2211 = 0, d3210 = 0, d3222 = 0, d4410 = 0, d4422 = 0, d5220 = 0, d5232 = 0, d5421 = 0, d5433 = 0;
  double del1 = 0, del2 = 0, del3 = 0;
  double fasx2 = 0, fasx4 = 0, fasx6 = 0;
  // Integrator.
  double xli = 0, xni = 0, atime = 0, xndot = 0, xnddt = 0, xldot = 0;
  // Steps are in minutes. step2 is 720 * 720 / 2 = 259200, the factor of the second-order term,
  // and is the same for both directions.
  static constexpr double stepp = 720, stepn = -720, step2 = 259200;

  // Has to run before Secular and Periodics, which read its coefficients. It depends on the
  // element set alone, not on the time asked for.
  void Init(const TSGPSatellite& sat, const Common& c) {
    eo = sat.eo;
    xincl = sat.xincl;
    omegao = sat.omegao;
    xnodeo = sat.xnodeo;
    xmo = sat.xmo;
    const double eqsq_ = c.eosq, siniq_ = c.sinio, cosiq_ = c.cosio, rteqsq = c.betao, ao = c.aodp;
    const double cosq2 = c.theta2, sinomo = std::sin(sat.omegao), cosomo = std::cos(sat.omegao);
    const double bsq = c.betao2, xlldot = c.xmdot;
    omgdt = c.omgdot;
    const double xnodot = c.xnodot;
    eqsq = eqsq_;
    siniq = siniq_;
    cosiq = cosiq_;

    // ThetaG returns the angle and also fills ds50, which the lunar and solar positions below
    // start from.
    double ds50 = 0;
    thgr = ThetaG(sat.epoch, ds50);
    const double eq = sat.eo;
    xnq = c.xnodp;
    const double aqnv = 1 / ao;
    xqncl = sat.xincl;
    const double xmao = sat.xmo;
    const double xpidot = omgdt + xnodot;
    const double sinq = std::sin(sat.xnodeo), cosq = std::cos(sat.xnodeo);
    omegaq = sat.omegao;

    // Lunar terms of the day.
    const double day = ds50 + 18261.5;
    // With the offset above, day counts from Julian date 2415020.0. The node of the moon's orbit
    // moves backwards, hence the minus sign.
    const double xnodce = 4.5236020 - 9.2422029e-4 * day;
    const double stem = std::sin(xnodce), ctem = std::cos(xnodce);
    const double zcosil = 0.91375164 - 0.03568096 * ctem;
    // zcosil stays between about 0.878 and 0.949, so zsinil is at least 0.31 and can be divided
    // by. zsinhl then stays below 0.29, which keeps the next root real as well.
    const double zsinil = std::sqrt(1 - zcosil * zcosil);
    const double zsinhl = 0.089683511 * stem / zsinil;
    const double zcoshl = std::sqrt(1 - zsinhl * zsinhl);
    const double cday = 4.7199672 + 0.22997150 * day;
    const double gam = 5.8351514 + 0.0019443680 * day;
    zmol = Fmod2p(cday - gam);
    double zx = 0.39785416 * stem / zsinil;
    const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
    zx = AcTan(zx, zy);
    zx = gam + zx - xnodce;
    const double zcosgl = std::cos(zx), zsingl = std::sin(zx);
    zmos = Fmod2p(6.2565837 + 0.017201977 * day);

    // Solar terms first, then the lunar ones with the same formulas.
    double zcosg = zcosgs, zsing = zsings, zcosi = zcosis, zsini = zsinis, zcosh = cosq, zsinh = sinq;
    double cc = c1ss, zn = zns, ze = zes;
    const double xnoi = 1 / xnq;
    double se = 0, si = 0, sl = 0, sgh = 0, sh = 0;
    for (int pass = 0; pass < 2; ++pass) {
      const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
      const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
      const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
      const double a8 = zsing * zsini;
      const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
      const double a10 = zcosg * zsini;
      const double a2 = cosiq * a7 + siniq * a8;
      const double a4 = cosiq * a9 + siniq * a10;
      const double a5 = -siniq * a7 + cosiq * a8;
      const double a6 = -siniq * a9 + cosiq * a10;
      const double x1 = a1 * cosomo + a2 * sinomo;
      const double x2 = a3 * cosomo + a4 * sinomo;
      const double x3 = -a1 * sinomo + a2 * cosomo;
      const double x4 = -a3 * sinomo + a4 * cosomo;
      const double x5 = a5 * sinomo;
      const double x6 = a6 * sinomo;
      const double x7 = a5 * cosomo;
      const double x8 = a6 * cosomo;
      const double z31 = 12 * x1 * x1 - 3 * x3 * x3;
      const double z32 = 24 * x1 * x2 - 6 * x3 * x4;
      const double z33 = 12 * x2 * x2 - 3 * x4 * x4;
      // z1 to z3 are built in two stages. The first adds the eccentricity part; further down they
      // are doubled and the bsq part is added.
      double z1 = 3 * (a1 * a1 + a2 * a2) + z31 * eqsq;
      double z2 = 6 * (a1 * a3 + a2 * a4) + z32 * eqsq;
      double z3 = 3 * (a3 * a3 + a4 * a4) + z33 * eqsq;
      const double z11 = -6 * a1 * a5 + eqsq * (-24 * x1 * x7 - 6 * x3 * x5);
      const double z12 = -6 * (a1 * a6 + a3 * a5) + eqsq * (-24 * (x2 * x7 + x1 * x8) - 6 * (x3 * x6 + x4 * x5));
      const double z13 = -6 * a3 * a6 + eqsq * (-24 * x2 * x8 - 6 * x4 * x6);
      const double z21 = 6 * a2 * a5 + eqsq * (24 * x1 * x5 - 6 * x3 * x7);
      const double z22 = 6 * (a4 * a5 + a2 * a6) + eqsq * (24 * (x2 * x5 + x1 * x6) - 6 * (x4 * x7 + x3 * x8));
      const double z23 = 6 * a4 * a6 + eqsq * (24 * x2 * x6 - 6 * x4 * x8);
      z1 = z1 + z1 + bsq * z31;
      z2 = z2 + z2 + bsq * z32;
      z3 = z3 + z3 + bsq * z33;
      // The strength of the pull: cc belongs to the disturbing body, and dividing by the mean
      // motion makes slow, high orbits react more. s1 is proportional to the eccentricity, so a
      // circular orbit gets no eccentricity change here.
      const double s3 = cc * xnoi;
      const double s2 = -0.5 * s3 / rteqsq;
      const double s4 = s3 * rteqsq;
      const double s1 = -15 * eq * s4;
      const double s5 = x1 * x3 + x2 * x4;
      const double s6 = x2 * x3 + x1 * x4;
      const double s7 = x2 * x4 - x1 * x3;
      se = s1 * zn * s5;
      si = s2 * zn * (z11 + z13);
      sl = -zn * s3 * (z1 + z3 - 14 - 6 * eqsq);
      sgh = s4 * zn * (z31 + z33 - 6);
      sh = -zn * s2 * (z21 + z23);
      // 0.0523599 rad is 3 degrees. The node rate is divided by siniq afterwards, which is small
      // in this range, so the term is dropped below it.
      if (xqncl < 5.2359877e-2) sh = 0;
      ee2 = 2 * s1 * s6;
      e3 = 2 * s1 * s7;
      xi2 = 2 * s2 * z12;
      xi3 = 2 * s2 * (z13 - z11);
      xl2 = -2 * s3 * z2;
      xl3 = -2 * s3 * (z3 - z1);
      xl4 = -2 * s3 * (-21 - 9 * eqsq) * ze;
      xgh2 = 2 * s4 * z32;
      xgh3 = 2 * s4 * (z33 - z31);
      xgh4 = -18 * s4 * ze;
      xh2 = -2 * s2 * z22;
      xh3 = -2 * s2 * (z23 - z21);
      // After the solar pass the results must be copied out, because the second pass overwrites
      // the same variables. Then the inputs are switched to the moon.
      if (pass == 0) {
        sse = se;
        ssi = si;
        ssl = sl;
        ssh = sh / siniq;
        // Needs the ssh of the line before. The node's motion also turns the point the perigee is
        // counted from, so its share, cosiq * ssh, is taken off.
        ssg = sgh - cosiq * ssh;
        se2 = ee2;
        si2 = xi2;
        sl2 = xl2;
        sgh2 = xgh2;
        sh2 = xh2;
        se3 = e3;
        si3 = xi3;
        sl3 = xl3;
        sgh3 = xgh3;
        sh3 = xh3;
        sl4 = xl4;
        sgh4 = xgh4;
        zcosg = zcosgl;
        zsing = zsingl;
        zcosi = zcosil;
        zsini = zsinil;
        // Cosine and sine of the difference between the satellite's node and the moon's, written
        // out with the subtraction formulas.
        zcosh = zcoshl * cosq + zsinhl * sinq;
        zsinh = sinq * zcoshl - cosq * zsinhl;
        zn = znl;
        cc = c1l;
        ze = zel;
      }
    }
    // After the loop se, si, sl, sgh and sh hold the lunar values, while the ss variables hold the
    // solar ones, so adding gives the combined rates.
    sse += se;
    ssi += si;
    ssl += sl;
    ssg = ssg + sgh - cosiq / siniq * sh;
    ssh = ssh + sh / siniq;

    // Geopotential resonance: synchronous (one day) and half-day orbits.
    iresfl = false;
    isynfl = false;
    double bfact = 0;
    // These limits are periods of 1200 and 1800 minutes, so an orbit of about 1436 minutes,
    // 0.004375 rad/min, is treated as synchronous.
    if (xnq < 0.0052359877 && xnq > 0.0034906585) {
      iresfl = true;
      isynfl = true;
      const double g200 = 1 + eqsq * (-2.5 + 0.8125 * eqsq);
      const double g310 = 1 + 2 * eqsq;
      const double g300 = 1 + eqsq * (-6 + 6.60937 * eqsq);
      const double f220 = 0.75 * (1 + cosiq) * (1 + cosiq);
      const double f311 = 0.9375 * siniq * siniq * (1 + 3 * cosiq) - 0.75 * (1 + cosiq);
      double f330 = 1 + cosiq;
      f330 = 1.875 * f330 * f330 * f330;
      // del1 first holds a factor common to all three. del2 and del3 have to be computed from it
      // before its own line overwrites it.
      del1 = 3 * xnq * xnq * aqnv * aqnv;
      del2 = 2 * del1 * f220 * g200 * q22;
      del3 = 3 * del1 * f330 * g300 * q33 * aqnv;
      del1 = del1 * f311 * g310 * q31 * aqnv;
      fasx2 = 0.13130908;
      fasx4 = 2.8843198;
      fasx6 = 0.37448087;
      // The resonance angle is the mean longitude measured from Greenwich, which changes slowly in
      // a one-day orbit. bfact is its rate, made of the same parts.
      xlamo = xmao + sat.xnodeo + sat.omegao - thgr;
      bfact = xlldot + xpidot - thdt;
      bfact = bfact + ssl + ssg + ssh;
    } else {
      // Periods of about 680 to 761 minutes, and an eccentricity of at least 0.5, count as
      // half-day resonance. An orbit outside returns with iresfl false; xlamo and xfact are then
      // not set, and Secular returns before reading them.
      if (xnq < 8.26e-3 || xnq > 9.24e-3) return;
      if (eq < 0.5) return;
      iresfl = true;
      const double eoc = eq * eqsq;
      const double g201 = -0.306 - (eq - 0.64) * 0.440;
      double g211, g310, g322, g410, g422, g520, g533, g521, g532;
      // The g values are polynomials in the eccentricity with different coefficients per range,
      // and the ranges differ between them. At 0.7 the first group takes the branch above 0.65,
      // g520 the quadratic up to 0.715, and g533, g521 and g532 the branch from 0.7 up.
      if (eq <= 0.65) {
        g211 = 3.616 - 13.247 * eq + 16.290 * eqsq;
        g310 = -19.302 + 117.390 * eq - 228.419 * eqsq + 156.591 * eoc;
        g322 = -18.9068 + 109.7927 * eq - 214.6334 * eqsq + 146.5816 * eoc;
        g410 = -41.122 + 242.694 * eq - 471.094 * eqsq + 313.953 * eoc;
        g422 = -146.407 + 841.880 * eq - 1629.014 * eqsq + 1083.435 * eoc;
        g520 = -532.114 + 3017.977 * eq - 5740 * eqsq + 3708.276 * eoc;
      } else {
        g211 = -72.099 + 331.819 * eq - 508.738 * eqsq + 266.724 * eoc;
        g310 = -346.844 + 1582.851 * eq - 2415.925 * eqsq + 1246.113 * eoc;
        g322 = -342.585 + 1554.908 * eq - 2366.899 * eqsq + 1215.972 * eoc;
        g410 = -1052.797 + 4758.686 * eq - 7193.992 * eqsq + 3651.957 * eoc;
        g422 = -3581.69 + 16178.11 * eq - 24462.77 * eqsq + 12422.52 * eoc;
        if (eq > 0.715)
          g520 = -5149.66 + 29936.92 * eq - 54087.36 * eqsq + 31324.56 * eoc;
        else
          g520 = 1464.74 - 4664.75 * eq + 3763.64 * eqsq;
      }
      if (eq < 0.7) {
        g533 = -919.2277 + 4988.61 * eq - 9064.77 * eqsq + 5542.21 * eoc;
        g521 = -822.71072 + 4568.6173 * eq - 8491.4146 * eqsq + 5337.524 * eoc;
        g532 = -853.666 + 4690.25 * eq - 8624.77 * eqsq + 5341.4 * eoc;
      } else {
        g533 = -37995.78 + 161616.52 * eq - 229838.2 * eqsq + 109377.94 * eoc;
        g521 = -51752.104 + 218913.95 * eq - 309468.16 * eqsq + 146349.42 * eoc;
        g532 = -40023.88 + 170470.89 * eq - 242699.48 * eqsq + 115605.82 * eoc;
      }
      const double sini2 = siniq * siniq;
      const double f220 = 0.75 * (1 + 2 * cosiq + cosq2);
      const double f221 = 1.5 * sini2;
      const double f321 = 1.875 * siniq * (1 - 2 * cosiq - 3 * cosq2);
      const double f322 = -1.875 * siniq * (1 + 2 * cosiq - 3 * cosq2);
      const double f441 = 35 * sini2 * f220;
      const double f442 = 39.3750 * sini2 * sini2;
      const double f522 =
          9.84375 * siniq * (sini2 * (1 - 2 * cosiq - 5 * cosq2) + 0.33333333 * (-2 + 4 * cosiq + 6 * cosq2));
      const double f523 =
          siniq * (4.92187512 * sini2 * (-2 - 4 * cosiq + 10 * cosq2) + 6.56250012 * (1 + 2 * cosiq - 3 * cosq2));
      const double f542 = 29.53125 * siniq * (2 - 8 * cosiq + cosq2 * (-12 + 8 * cosiq + 10 * cosq2));
      const double f543 = 29.53125 * siniq * (-2 - 8 * cosiq + cosq2 * (12 + 8 * cosiq - 10 * cosq2));
      const double xno2 = xnq * xnq;
      const double ainv2 = aqnv * aqnv;
      // temp1 gains a factor aqnv between groups, so the terms carry the inverse axis to the
      // powers 2, 3, 4 and 5. Reordering the groups would give them the wrong power.
      double temp1 = 3 * xno2 * ainv2;
      double temp = temp1 * root22;
      d2201 = temp * f220 * g201;
      d2211 = temp * f221 * g211;
      temp1 = temp1 * aqnv;
      temp = temp1 * root32;
      d3210 = temp * f321 * g310;
      d3222 = temp * f322 * g322;
      temp1 = temp1 * aqnv;
      temp = 2 * temp1 * root44;
      d4410 = temp * f441 * g410;
      d4422 = temp * f442 * g422;
      temp1 = temp1 * aqnv;
      temp = temp1 * root52;
      d5220 = temp * f522 * g520;
      d5232 = temp * f523 * g532;
      temp = 2 * temp1 * root54;
      d5421 = temp * f542 * g521;
      d5433 = temp * f543 * g533;
      // For two revolutions per day the slow angle is the mean anomaly plus twice the node minus
      // twice the Greenwich angle. Secular has to undo exactly this combination.
      xlamo = xmao + sat.xnodeo + sat.xnodeo - thgr - thgr;
      bfact = xlldot + xnodot + xnodot - thdt - thdt;
      bfact = bfact + ssl + ssh + ssh;
    }
    // Leaves the mean motion out of the rate, because the integrator adds its current value xni
    // instead. At the epoch, where xni is xnq, the sum is bfact again.
    xfact = bfact - xnq;
    xli = xlamo;
    xni = xnq;
    atime = 0;
  }

  // Evaluates the derivatives at the integrator's present xli, xni and atime. xndot is the rate of
  // the mean motion and xldot that of the resonance angle.
  void DotTerms() {
    if (isynfl) {
      xndot = del1 * std::sin(xli - fasx2) + del2 * std::sin(2 * (xli - fasx4)) + del3 * std::sin(3 * (xli - fasx6));
      xnddt = del1 * std::cos(xli - fasx2) + 2 * del2 * std::cos(2 * (xli - fasx4)) +
              3 * del3 * std::cos(3 * (xli - fasx6));
    } else {
      // The half-day terms also depend on the argument of perigee, so it is moved to atime, the
      // integrator's time, not to the time finally wanted.
      const double xomi = omegaq + omgdt * atime;
      const double x2omi = xomi + xomi;
      const double x2li = xli + xli;
      xndot = d2201 * std::sin(x2omi + xli - g22) + d2211 * std::sin(xli - g22) + d3210 * std::sin(xomi + xli - g32) +
              d3222 * std::sin(-xomi + xli - g32) + d4410 * std::sin(x2omi + x2li - g44) +
              d4422 * std::sin(x2li - g44) + d5220 * std::sin(xomi + xli - g52) + d5232 * std::sin(-xomi + xli - g52) +
              d5421 * std::sin(xomi + x2li - g54) + d5433 * std::sin(-xomi + x2li - g54);
      xnddt = d2201 * std::cos(x2omi + xli - g22) + d2211 * std::cos(xli - g22) + d3210 * std::cos(xomi + xli - g32) +
              d3222 * std::cos(-xomi + xli - g32) + d5220 * std::cos(xomi + xli - g52) +
              d5232 * std::cos(-xomi + xli - g52) +
              2 * (d4410 * std::cos(x2omi + x2li - g44) + d4422 * std::cos(x2li - g44) +
                   d5421 * std::cos(xomi + x2li - g54) + d5433 * std::cos(-xomi + x2li - g54));
    }
    xldot = xni + xfact;
    // The cosines above are the derivative of xndot with respect to xli. Multiplying by the rate
    // of xli makes it a derivative in time, so xldot has to be known first.
    xnddt = xnddt * xldot;
  }

  void Step(double delt) {
    DotTerms();
    // A second-order Taylor step. delt carries the direction, so stepping back only changes the
    // sign of the linear terms. The derivatives come from the start of the step, so DotTerms runs
    // before atime moves.
    xli = xli + xldot * delt + xndot * step2;
    xni = xni + xndot * delt + xnddt * step2;
    atime = atime + delt;
  }

  // Secular effects: xll, omgasm, xnodes from their secular values; em and xinc from the epoch values.
  void Secular(double& xll, double& omgasm, double& xnodes, double& em, double& xinc, double& xn, double t) {
    // The angles arrive already moved by the rates from InitCommon and get the lunar-solar drift
    // on top.
    xll = xll + ssl * t;
    omgasm = omgasm + ssg * t;
    xnodes = xnodes + ssh * t;
    em = eo + sse * t;
    xinc = xincl + ssi * t;
    // A negative inclination describes the same plane as its positive value with the node half a
    // turn further. -0.01 becomes 0.01, and taking pi from the perigee keeps the sum of the two
    // angles.
    if (xinc < 0) {
      xinc = -xinc;
      xnodes = xnodes + kPropagatePi;
      omgasm = omgasm - kPropagatePi;
    }
    // Without resonance xn keeps the value that the caller put in.
    if (!iresfl) return;
    // Every call starts the integrator at the epoch and steps towards t in half days.
    atime = 0;
    xni = xnq;
    xli = xlamo;
    // For t = 2000 the loop steps to 720 and 1440 and leaves ft = 560; for t = -1000 it steps once
    // to -720 and leaves -280. The work grows with the distance from the epoch, which is why
    // PropagateSince limits it.
    const double delt = t >= 0 ? stepp : stepn;
    while (std::fabs(t - atime) >= stepp) Step(delt);
    const double ft = t - atime;
    // Step leaves the derivatives of the point it started from, so they are computed again for the
    // present one before the last partial step.
    DotTerms();
    xn = xni + xndot * ft + xnddt * ft * ft * 0.5;
    const double xl = xli + xldot * ft + xndot * ft * ft * 0.5;
    const double temp = -xnodes + thgr + t * thdt;
    // Solves the definition of xlamo for the mean anomaly. One-day: xl - omega - node + Greenwich
    // angle. Half-day: xl plus twice the last two, without the perigee, which is why the next line
    // starts again from xl. It uses the node after a possible half-turn above.
    xll = xl - omgasm + temp;
    if (!isynfl) xll = xl + temp + temp;
  }

  // Lunar-solar periodics.
  void Periodics(double& em, double& xinc, double& omgasm, double& xnodes, double& xll, double t) const {
    // Taken before the inclination is corrected below; the low-inclination branch needs the old
    // values.
    const double sinis = std::sin(xinc), cosis = std::cos(xinc);
    double zm = zmos + zns * t;
    // An approximate true anomaly of the sun from its mean anomaly, to first order in the
    // eccentricity zes. The lunar block repeats the steps with its own constants, reusing zm, zf,
    // f2 and f3 once the solar sums are stored.
    double zf = zm + 2 * zes * std::sin(zm);
    double sinzf = std::sin(zf);
    double f2 = 0.5 * sinzf * sinzf - 0.25;
    double f3 = -0.5 * sinzf * std::cos(zf);
    const double ses = se2 * f2 + se3 * f3;
    const double sis = si2 * f2 + si3 * f3;
    const double sls = sl2 * f2 + sl3 * f3 + sl4 * sinzf;
    const double sghs = sgh2 * f2 + sgh3 * f3 + sgh4 * sinzf;
    const double shs = sh2 * f2 + sh3 * f3;
    zm = zmol + znl * t;
    zf = zm + 2 * zel * std::sin(zm);
    sinzf = std::sin(zf);
    f2 = 0.5 * sinzf * sinzf - 0.25;
    f3 = -0.5 * sinzf * std::cos(zf);
    const double sel = ee2 * f2 + e3 * f3;
    const double sil = xi2 * f2 + xi3 * f3;
    const double sll = xl2 * f2 + xl3 * f3 + xl4 * sinzf;
    const double sghl = xgh2 * f2 + xgh3 * f3 + xgh4 * sinzf;
    const double shl = xh2 * f2 + xh3 * f3;
    const double pe = ses + sel;
    const double pinc = sis + sil;
    const double pl = sls + sll;
    double pgh = sghs + sghl;
    double ph = shs + shl;
    xinc = xinc + pinc;
    em = em + pe;
    // 0.2 rad is about 11.5 degrees. The test uses the epoch inclination, so one element set takes
    // the same branch at all times.
    if (xqncl >= 0.2) {
      // ph is still multiplied by the sine of the inclination until here. The next line needs the
      // divided value.
      ph = ph / siniq;
      pgh = pgh - cosiq * ph;
      omgasm = omgasm + pgh;
      xnodes = xnodes + ph;
      xll = xll + pl;
    } else {
      // Lyddane's modification for low inclinations.
      const double sinok = std::sin(xnodes), cosok = std::cos(xnodes);
      // sin(i) sin(node) and sin(i) cos(node) stay regular as the inclination goes to 0, where the
      // node itself loses its meaning. The corrections are added to these two, and the node is
      // recovered from them without dividing by siniq.
      double alfdp = sinis * sinok;
      double betdp = sinis * cosok;
      const double dalf = ph * cosok + pinc * cosis * sinok;
      const double dbet = -ph * sinok + pinc * cosis * cosok;
      alfdp = alfdp + dalf;
      betdp = betdp + dbet;
      double xls = xll + omgasm + cosis * xnodes;
      const double dls = pl + pgh - pinc * xnodes * sinis;
      xls = xls + dls;
      xnodes = AcTan(alfdp, betdp);
      xll = xll + pl;
      // The argument of perigee is what remains of the corrected longitude xls after the new mean
      // anomaly and node are taken off. It therefore comes last and uses the corrected xinc,
      // unlike cosis above.
      omgasm = xls - xll - std::cos(xinc) * xnodes;
    }
  }
};

// Order matters: Init, then Secular, then drag, then Periodics on the drifted elements, and
// FinishState last. Only the linear and quadratic drag terms are used here.
bool Sdp4(const TSGPSatellite& sat, double tsince, vector& pos, vector& vel) {
  Common c;
  if (!InitCommon(sat, c)) return false;
  Deep deep;
  deep.Init(sat, c);

  double xmdf = sat.xmo + c.xmdot * tsince;
  double omgadf = sat.omegao + c.omgdot * tsince;
  const double xnoddf = sat.xnodeo + c.xnodot * tsince;
  const double tsq = tsince * tsince;
  double xnode = xnoddf + c.xnodcf * tsq;
  const double tempa = 1 - c.c1 * tsince;
  const double tempe = sat.bstar * c.c4 * tsince;
  const double templ = c.t2cof * tsq;
  // The value for an orbit without resonance; Secular replaces it only when iresfl is set. em and
  // xinc are pure outputs of that call.
  double xn = c.xnodp;
  double em = 0, xinc = 0;
  deep.Secular(xmdf, omgadf, xnode, em, xinc, xn, tsince);
  // The integrator can change xn, and a fractional power of a negative ratio would be NaN.
  if (!(xn > 0)) return false;
  // The axis follows from the current mean motion, so a resonant orbit changes size with xn. A
  // mean motion of 0.0043752 rad/min gives about 6.61 earth radii before drag.
  const double a = std::pow(Xke() / xn, tothrd) * tempa * tempa;
  double e = em - tempe;
  double xmam = xmdf + c.xnodp * templ;
  deep.Periodics(e, xinc, omgadf, xnode, xmam, tsince);
  // Summed after Periodics, because that call changes all three angles.
  const double xl = xmam + omgadf + xnode;
  return FinishState(c, a, e, xl, omgadf, xnode, xinc, pos, vel);
}

}  // namespace

// No element set says anything of where its satellite is centuries from its epoch, and the deep-space resonance
// integrator steps from the epoch half a day at a time: a time further away than this fails at once instead of
// keeping the caller (the updater thread, and the window that waits for it to stop) busy for ever.
constexpr double kMaxMinutesFromEpoch = 200 * 365.25 * xmnpda;

// NaN in tsince fails the comparison and is treated like a time too far away. iflag is cleared
// once a model has run, even if it failed; the models here do not read it and rebuild their
// constants on each call.
bool PropagateSince(TSGPSatellite& Satellite, vector& Pos, vector& Vel, double tsince) {
  bool ok = false;
  if (std::fabs(tsince) <= kMaxMinutesFromEpoch) {
    ok = Satellite.ideep == 1 ? Sdp4(Satellite, tsince, Pos, Vel) : Sgp4(Satellite, tsince, Pos, Vel);
    Satellite.iflag = 0;
  }
  // FinishState may already have written a position before its last test failed, so both vectors
  // are overwritten, including w.
  if (!ok) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    Pos = {nan, nan, nan, nan};
    Vel = {nan, nan, nan, nan};
    return false;
  }
  Magnitude(Pos);
  Magnitude(Vel);
  return true;
}

bool PropagateSatellite(TSGPSatellite& Satellite, vector& Pos, vector& Vel, double JulianDate) {
  // A Julian date of this size has a resolution of about 40 microseconds in a double, which limits
  // how finely tsince can be given this way. PropagateSince takes the minutes directly.
  return PropagateSince(Satellite, Pos, Vel, (JulianDate - Satellite.julian_epoch) * xmnpda);
}

}  // namespace tidewell
