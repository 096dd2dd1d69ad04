// The unit table of CONVERT, as data.
#include "eng_units.hpp"

namespace vek::functions::detail {

namespace {

using C = UnitCategory;

constexpr UnitSymbol kUnits[] = {
    // mass (gram)
    {"g", C::Mass, 1},
    {"u", C::Mass, 1.6605402e-24},
    {"grain", C::Mass, 0.06479891},
    {"ozm", C::Mass, 28.349523125},
    {"lbm", C::Mass, 453.59237},
    {"stone", C::Mass, 6350.29318},
    {"sg", C::Mass, 14593.902937206354},
    {"cwt", C::Mass, 45359.237},
    {"shweight", C::Mass, 45359.237},
    {"lcwt", C::Mass, 50802.34544},
    {"uk_cwt", C::Mass, 50802.34544},
    {"ton", C::Mass, 907184.74},
    {"LTON", C::Mass, 1016046.9088},
    {"brton", C::Mass, 1016046.9088},
    {"uk_ton", C::Mass, 1016046.9088},
    // distance (meter)
    {"m", C::Distance, 1},
    {"ang", C::Distance, 1e-10},
    {"Pica", C::Distance, 0.00423333333},
    {"pica", C::Distance, 0.00423333333},
    {"Picapt", C::Distance, 0.00423333333},
    {"in", C::Distance, 0.0254},
    {"ft", C::Distance, 0.3048},
    {"yd", C::Distance, 0.9144},
    {"ell", C::Distance, 1.143},
    {"mi", C::Distance, 1609.344},
    {"survey_mi", C::Distance, 1609.347219},
    {"Nmi", C::Distance, 1852},
    {"ly", C::Distance, 9460730472580000},
    {"pc", C::Distance, 3.08567758e16},
    {"parsec", C::Distance, 3.08567758e16},
    // time (second)
    {"sec", C::Time, 1},
    {"mn", C::Time, 60},
    {"min", C::Time, 60},
    {"hr", C::Time, 3600},
    {"day", C::Time, 86400},
    {"yr", C::Time, 31557600},
    // pressure (pascal)
    {"Pa", C::Pressure, 1},
    {"p", C::Pressure, 1},
    {"Torr", C::Pressure, 133.322368421},
    {"mmHg", C::Pressure, 133.322387415},
    {"psi", C::Pressure, 6894.757293168},
    {"at", C::Pressure, 98066.5},
    {"atm", C::Pressure, 101325},
    // force (newton)
    {"N", C::Force, 1},
    {"dy", C::Force, 1e-5},
    {"dyn", C::Force, 1e-5},
    {"pond", C::Force, 0.00980665},
    {"lbf", C::Force, 4.4482216152605},
    // energy (joule)
    {"J", C::Energy, 1},
    {"eV", C::Energy, 1.60217733e-19},
    {"ev", C::Energy, 1.60217733e-19},
    {"e", C::Energy, 1e-7},
    {"c", C::Energy, 4.1868},
    {"cal", C::Energy, 4.1868},
    {"flb", C::Energy, 1.3558179483314},
    {"BTU", C::Energy, 1055.05585262},
    {"btu", C::Energy, 1055.05585262},
    {"Wh", C::Energy, 3600},
    {"wh", C::Energy, 3600},
    {"HPh", C::Energy, 2684519.537696},
    {"hh", C::Energy, 2684519.537696},
    // power (watt)
    {"W", C::Power, 1},
    {"w", C::Power, 1},
    {"PS", C::Power, 735.49875},
    {"HP", C::Power, 745.69987158227},
    {"h", C::Power, 745.69987158227},
    // magnetism (tesla)
    {"T", C::Magnetism, 1},
    {"ga", C::Magnetism, 0.0001},
    // temperature: converted by their own rules, never by factors
    {"C", C::Temperature, 1},
    {"F", C::Temperature, 1},
    {"K", C::Temperature, 1},
    {"cel", C::Temperature, 1},
    {"fah", C::Temperature, 1},
    {"kel", C::Temperature, 1},
    {"Rank", C::Temperature, 1},
    {"Reau", C::Temperature, 1},
    // volume (cubic meter)
    {"m3", C::Volume, 1, 3},
    {"m^3", C::Volume, 1, 3},
    {"ang3", C::Volume, 1e-30, 3},
    {"ang^3", C::Volume, 1e-30, 3},
    {"Pica3", C::Volume, 7.586603685782593e-8, 3},
    {"Pica^3", C::Volume, 7.586603685782593e-8, 3},
    {"Picapt3", C::Volume, 7.586603685782593e-8, 3},
    {"Picapt^3", C::Volume, 7.586603685782593e-8, 3},
    {"tsp", C::Volume, 4.92892159375e-6},
    {"tbs", C::Volume, 1.47867647812e-5},
    {"in3", C::Volume, 1.6387064e-5, 3},
    {"in^3", C::Volume, 1.6387064e-5, 3},
    {"oz", C::Volume, 2.95735295625e-5},
    {"cup", C::Volume, 0.0002365882365},
    {"pt", C::Volume, 0.000473176473},
    {"us_pt", C::Volume, 0.000473176473},
    {"uk_pt", C::Volume, 0.00056826125},
    {"qt", C::Volume, 0.000946352946},
    {"L", C::Volume, 0.001},
    {"l", C::Volume, 0.001},
    {"lt", C::Volume, 0.001},
    {"uk_qt", C::Volume, 0.0011365225},
    {"gal", C::Volume, 0.003785411784},
    {"uk_gal", C::Volume, 0.00454609},
    {"ft3", C::Volume, 0.028316846592, 3},
    {"ft^3", C::Volume, 0.028316846592, 3},
    {"bushel", C::Volume, 0.03523907},
    {"barrel", C::Volume, 0.158987294928},
    {"yd3", C::Volume, 0.764554857984, 3},
    {"yd^3", C::Volume, 0.764554857984, 3},
    {"MTON", C::Volume, 1.13267386368},
    {"GRT", C::Volume, 2.8316846592},
    {"regton", C::Volume, 2.8316846592},
    {"mi3", C::Volume, 4168181825.4405794, 3},
    {"mi^3", C::Volume, 4168181825.4405794, 3},
    {"Nmi3", C::Volume, 6352182208, 3},
    {"Nmi^3", C::Volume, 6352182208, 3},
    {"ly3", C::Volume, 8.46786664623715e47, 3},
    {"ly^3", C::Volume, 8.46786664623715e47, 3},
    // area (square meter)
    {"m2", C::Area, 1, 2},
    {"m^2", C::Area, 1, 2},
    {"ang2", C::Area, 1e-20, 2},
    {"ang^2", C::Area, 1e-20, 2},
    {"Pica2", C::Area, 1.79252693e-5, 2},
    {"Pica^2", C::Area, 1.79252693e-5, 2},
    {"Picapt2", C::Area, 1.79252693e-5, 2},
    {"Picapt^2", C::Area, 1.79252693e-5, 2},
    {"in2", C::Area, 0.00064516, 2},
    {"in^2", C::Area, 0.00064516, 2},
    {"ft2", C::Area, 0.09290304, 2},
    {"ft^2", C::Area, 0.09290304, 2},
    {"yd2", C::Area, 0.83612736, 2},
    {"yd^2", C::Area, 0.83612736, 2},
    {"ar", C::Area, 100},
    {"Morgen", C::Area, 2500},
    {"acre", C::Area, 4046.8564224},
    {"uk_acre", C::Area, 4046.8564224},
    {"us_acre", C::Area, 4046.8564224},
    {"ha", C::Area, 10000},
    {"mi2", C::Area, 2589988.110336, 2},
    {"mi^2", C::Area, 2589988.110336, 2},
    {"Nmi2", C::Area, 3429904, 2},
    {"Nmi^2", C::Area, 3429904, 2},
    {"ly2", C::Area, 8.95054210631147e31, 2},
    {"ly^2", C::Area, 8.95054210631147e31, 2},
    // information (bit)
    {"bit", C::Information, 1},
    {"byte", C::Information, 8},
    // speed (meter per second)
    {"m/s", C::Speed, 1},
    {"m/sec", C::Speed, 1},
    {"m/h", C::Speed, 0.44704},
    {"m/hr", C::Speed, 0.44704},
    {"kn", C::Speed, 0.514444444},
    {"admkn", C::Speed, 0.514444444},
};
static_assert(std::size(kUnits) == 149);

constexpr UnitPrefix kDecimalPrefixes[] = {
    {"Y", 1e24},  {"Z", 1e21},  {"E", 1e18},  {"P", 1e15},  {"T", 1e12},   {"G", 1e9},    {"M", 1e6},
    {"k", 1000},  {"h", 100},   {"da", 10},   {"e", 10},    {"d", 0.1},    {"c", 0.01},   {"m", 0.001},
    {"u", 1e-6},  {"n", 1e-9},  {"p", 1e-12}, {"f", 1e-15}, {"a", 1e-18},  {"z", 1e-21},  {"y", 1e-24},
};

constexpr UnitPrefix kBinaryPrefixes[] = {
    {"ki", 1024.0},
    {"Mi", 1048576.0},
    {"Gi", 1073741824.0},
    {"Ti", 1099511627776.0},
    {"Pi", 1125899906842624.0},
    {"Ei", 1152921504606846976.0},
    {"Zi", 1180591620717411303424.0},
    {"Yi", 1208925819614629174706176.0},
};

}  // namespace

bool takes_prefix(UnitCategory category) noexcept {
  return category != C::Time && category != C::Temperature;
}

std::span<const UnitSymbol> unit_symbols() noexcept { return kUnits; }
std::span<const UnitPrefix> decimal_prefixes() noexcept { return kDecimalPrefixes; }
std::span<const UnitPrefix> binary_prefixes() noexcept { return kBinaryPrefixes; }

}  // namespace vek::functions::detail
