#include "vek/formats/locale.hpp"

#include <vector>

namespace vek::formats {
namespace {

using Names12 = std::array<std::string, 12>;
using Names7 = std::array<std::string, 7>;

const Names12 kEnglishMonths = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
const Names12 kEnglishMonthAbbr = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const Names7 kEnglishDays = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const Names7 kEnglishDayAbbr = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const Names7 kEnglishDayShort = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

Names12 numbered_months(std::string_view suffix) {
  Names12 out;
  for (int i = 0; i < 12; ++i) out[static_cast<std::size_t>(i)] = std::to_string(i + 1) + std::string(suffix);
  return out;
}

LocaleInfo make_en_us() {
  LocaleInfo l;
  l.code = "en-US";
  l.english_name = "English (United States)";
  l.native_name = "English (United States)";
  l.language = "en";
  l.decimal_separator = ".";
  l.group_separator = ",";
  l.minus_sign = "-";
  l.plus_sign = "+";
  l.percent_sign = "%";
  l.per_mille_sign = "\u2030";
  l.currency_symbol = "$";
  l.currency_code = "USD";
  l.date_separator = "/";
  l.time_separator = ":";
  l.short_date_pattern = "M/d/yyyy";
  l.long_date_pattern = "dddd, MMMM d, yyyy";
  l.short_time_pattern = "h:mm tt";
  l.long_time_pattern = "h:mm:ss tt";
  l.am_designator = "AM";
  l.pm_designator = "PM";
  l.month_names = kEnglishMonths;
  l.month_abbreviations = kEnglishMonthAbbr;
  l.day_names = kEnglishDays;
  l.day_abbreviations = kEnglishDayAbbr;
  l.day_short_names = kEnglishDayShort;
  l.true_text = "TRUE";
  l.false_text = "FALSE";
  l.list_separator = ",";
  l.negative_number_pattern = 1;
  l.group_size = 3;
  l.percent_positive_pattern = 1;
  l.percent_negative_pattern = 1;
  l.currency_positive_pattern = 0;
  l.currency_negative_pattern = 0;
  l.currency_decimal_digits = 2;
  l.first_day_of_week = 0;
  return l;
}

struct Identity {
  const char* code;
  const char* english;
  const char* native;
  const char* language;
};

struct Numbers {
  const char* decimal;
  const char* group;
  const char* currency;
  const char* currency_code;
  const char* list;
};

struct Dates {
  const char* date_separator;
  const char* short_date;
  const char* long_date;
  const char* short_time;
  const char* long_time;
  const char* am;
  const char* pm;
  const char* true_text;
  const char* false_text;
};

struct Codes {
  std::uint8_t percent_positive, percent_negative, currency_positive, currency_negative, currency_digits, first_day;
};

LocaleInfo make(const Identity& id, const Numbers& n, const Dates& d, const Codes& c) {
  LocaleInfo l = make_en_us();
  l.code = id.code;
  l.english_name = id.english;
  l.native_name = id.native;
  l.language = id.language;
  l.decimal_separator = n.decimal;
  l.group_separator = n.group;
  l.currency_symbol = n.currency;
  l.currency_code = n.currency_code;
  l.list_separator = n.list;
  l.date_separator = d.date_separator;
  l.short_date_pattern = d.short_date;
  l.long_date_pattern = d.long_date;
  l.short_time_pattern = d.short_time;
  l.long_time_pattern = d.long_time;
  l.am_designator = d.am;
  l.pm_designator = d.pm;
  l.true_text = d.true_text;
  l.false_text = d.false_text;
  l.percent_positive_pattern = c.percent_positive;
  l.percent_negative_pattern = c.percent_negative;
  l.currency_positive_pattern = c.currency_positive;
  l.currency_negative_pattern = c.currency_negative;
  l.currency_decimal_digits = c.currency_digits;
  l.first_day_of_week = c.first_day;
  return l;
}

std::vector<LocaleInfo> build_locales() {
  std::vector<LocaleInfo> out;
  out.push_back(make_en_us());

  LocaleInfo gb = make({"en-GB", "English (United Kingdom)", "English (United Kingdom)", "en"},
                       {".", ",", "\u00a3", "GBP", ","},
                       {"/", "dd/MM/yyyy", "dddd, d MMMM yyyy", "HH:mm", "HH:mm:ss", "AM", "PM", "TRUE", "FALSE"},
                       {1, 1, 0, 1, 2, 1});
  out.push_back(gb);

  LocaleInfo de = make({"de-DE", "German (Germany)", "Deutsch (Deutschland)", "de"}, {",", ".", "\u20ac", "EUR", ";"},
                       {".", "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm", "HH:mm:ss", "", "", "WAHR", "FALSCH"},
                       {0, 0, 3, 8, 2, 1});
  de.month_names = {"Januar", "Februar", "M\u00e4rz",    "April",   "Mai",      "Juni",
                    "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  de.month_abbreviations = {"Jan", "Feb", "M\u00e4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  de.day_names = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  de.day_abbreviations = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  de.day_short_names = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  out.push_back(de);

  LocaleInfo fr = make({"fr-FR", "French (France)", "fran\u00e7ais (France)", "fr"},
                       {",", "\u00a0", "\u20ac", "EUR", ";"},
                       {"/", "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm", "HH:mm:ss", "", "", "VRAI", "FAUX"},
                       {0, 0, 3, 8, 2, 1});
  fr.month_names = {"janvier", "f\u00e9vrier", "mars",      "avril",   "mai",      "juin",
                    "juillet", "ao\u00fbt",    "septembre", "octobre", "novembre", "d\u00e9cembre"};
  fr.month_abbreviations = {"janv.", "f\u00e9vr.", "mars", "avr.", "mai",  "juin",
                            "juil.", "ao\u00fbt",  "sept.", "oct.", "nov.", "d\u00e9c."};
  fr.day_names = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
  fr.day_abbreviations = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
  fr.day_short_names = {"di", "lu", "ma", "me", "je", "ve", "sa"};
  out.push_back(fr);

  LocaleInfo es = make({"es-ES", "Spanish (Spain)", "espa\u00f1ol (Espa\u00f1a)", "es"},
                       {",", ".", "\u20ac", "EUR", ";"},
                       {"/", "d/M/yyyy", "dddd, d' de 'MMMM' de 'yyyy", "H:mm", "H:mm:ss", "", "", "VERDADERO",
                        "FALSO"},
                       {0, 0, 3, 8, 2, 1});
  es.month_names = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                    "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
  es.month_abbreviations = {"ene.", "feb.", "mar.", "abr.", "may.", "jun.",
                            "jul.", "ago.", "sep.", "oct.", "nov.", "dic."};
  es.day_names = {"domingo", "lunes", "martes", "mi\u00e9rcoles", "jueves", "viernes", "s\u00e1bado"};
  es.day_abbreviations = {"dom.", "lun.", "mar.", "mi\u00e9.", "jue.", "vie.", "s\u00e1b."};
  es.day_short_names = {"D", "L", "M", "X", "J", "V", "S"};
  out.push_back(es);

  LocaleInfo it = make({"it-IT", "Italian (Italy)", "italiano (Italia)", "it"}, {",", ".", "\u20ac", "EUR", ";"},
                       {"/", "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm", "HH:mm:ss", "", "", "VERO", "FALSO"},
                       {0, 0, 3, 8, 2, 1});
  it.month_names = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                    "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
  it.month_abbreviations = {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"};
  it.day_names = {"domenica", "luned\u00ec", "marted\u00ec", "mercoled\u00ec", "gioved\u00ec", "venerd\u00ec",
                  "sabato"};
  it.day_abbreviations = {"dom", "lun", "mar", "mer", "gio", "ven", "sab"};
  it.day_short_names = {"do", "lu", "ma", "me", "gi", "ve", "sa"};
  out.push_back(it);

  LocaleInfo pt = make({"pt-BR", "Portuguese (Brazil)", "portugu\u00eas (Brasil)", "pt"},
                       {",", ".", "R$", "BRL", ";"},
                       {"/", "dd/MM/yyyy", "dddd, d' de 'MMMM' de 'yyyy", "HH:mm", "HH:mm:ss", "", "", "VERDADEIRO",
                        "FALSO"},
                       {1, 1, 2, 9, 2, 0});
  pt.month_names = {"janeiro", "fevereiro", "mar\u00e7o",  "abril",   "maio",     "junho",
                    "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  pt.month_abbreviations = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
  pt.day_names = {"domingo",      "segunda-feira", "ter\u00e7a-feira", "quarta-feira",
                  "quinta-feira", "sexta-feira",   "s\u00e1bado"};
  pt.day_abbreviations = {"dom", "seg", "ter", "qua", "qui", "sex", "s\u00e1b"};
  pt.day_short_names = {"D", "S", "T", "Q", "Q", "S", "S"};
  out.push_back(pt);

  LocaleInfo ja = make({"ja-JP", "Japanese (Japan)", "\u65e5\u672c\u8a9e (\u65e5\u672c)", "ja"},
                       {".", ",", "\u00a5", "JPY", ","},
                       {"/", "yyyy/MM/dd", "yyyy\u5e74M\u6708d\u65e5", "H:mm", "H:mm:ss", "\u5348\u524d",
                        "\u5348\u5f8c", "TRUE", "FALSE"},
                       {1, 1, 0, 1, 0, 0});
  ja.month_names = numbered_months("\u6708");
  ja.month_abbreviations = numbered_months("\u6708");
  ja.day_names = {"\u65e5\u66dc\u65e5", "\u6708\u66dc\u65e5", "\u706b\u66dc\u65e5", "\u6c34\u66dc\u65e5",
                  "\u6728\u66dc\u65e5", "\u91d1\u66dc\u65e5", "\u571f\u66dc\u65e5"};
  ja.day_abbreviations = {"\u65e5", "\u6708", "\u706b", "\u6c34", "\u6728", "\u91d1", "\u571f"};
  ja.day_short_names = ja.day_abbreviations;
  out.push_back(ja);

  LocaleInfo zh = make({"zh-CN", "Chinese (Simplified, China)", "\u4e2d\u6587(\u4e2d\u56fd)", "zh"},
                       {".", ",", "\u00a5", "CNY", ","},
                       {"/", "yyyy/M/d", "yyyy\u5e74M\u6708d\u65e5", "H:mm", "H:mm:ss", "\u4e0a\u5348", "\u4e0b\u5348",
                        "TRUE", "FALSE"},
                       {1, 1, 0, 2, 2, 0});
  zh.month_names = {"\u4e00\u6708", "\u4e8c\u6708", "\u4e09\u6708", "\u56db\u6708",       "\u4e94\u6708",
                    "\u516d\u6708", "\u4e03\u6708", "\u516b\u6708", "\u4e5d\u6708",       "\u5341\u6708",
                    "\u5341\u4e00\u6708", "\u5341\u4e8c\u6708"};
  zh.month_abbreviations = numbered_months("\u6708");
  zh.day_names = {"\u661f\u671f\u65e5", "\u661f\u671f\u4e00", "\u661f\u671f\u4e8c", "\u661f\u671f\u4e09",
                  "\u661f\u671f\u56db", "\u661f\u671f\u4e94", "\u661f\u671f\u516d"};
  zh.day_abbreviations = {"\u5468\u65e5", "\u5468\u4e00", "\u5468\u4e8c", "\u5468\u4e09",
                          "\u5468\u56db", "\u5468\u4e94", "\u5468\u516d"};
  zh.day_short_names = {"\u65e5", "\u4e00", "\u4e8c", "\u4e09", "\u56db", "\u4e94", "\u516d"};
  out.push_back(zh);

  LocaleInfo ko = make({"ko-KR", "Korean (Korea)", "\ud55c\uad6d\uc5b4(\ub300\ud55c\ubbfc\uad6d)", "ko"},
                       {".", ",", "\u20a9", "KRW", ","},
                       {"-", "yyyy-MM-dd", "yyyy\ub144 M\uc6d4 d\uc77c dddd", "tt h:mm", "tt h:mm:ss", "\uc624\uc804",
                        "\uc624\ud6c4", "TRUE", "FALSE"},
                       {1, 1, 0, 1, 0, 0});
  ko.month_names = numbered_months("\uc6d4");
  ko.month_abbreviations = numbered_months("\uc6d4");
  ko.day_names = {"\uc77c\uc694\uc77c", "\uc6d4\uc694\uc77c", "\ud654\uc694\uc77c", "\uc218\uc694\uc77c",
                  "\ubaa9\uc694\uc77c", "\uae08\uc694\uc77c", "\ud1a0\uc694\uc77c"};
  ko.day_abbreviations = {"\uc77c", "\uc6d4", "\ud654", "\uc218", "\ubaa9", "\uae08", "\ud1a0"};
  ko.day_short_names = ko.day_abbreviations;
  out.push_back(ko);
  return out;
}

const std::vector<LocaleInfo>& locales() {
  static const auto& table = *new std::vector<LocaleInfo>(build_locales());
  return table;
}

}  // namespace

LocaleInfo LocaleInfo::en_us() { return locales().front(); }

std::optional<LocaleInfo> LocaleInfo::for_code(std::string_view code) {
  for (const LocaleInfo& l : locales()) {
    if (l.code == code) return l;
  }
  return std::nullopt;
}

const LocaleInfo& locale_or_en_us(std::string_view code) {
  for (const LocaleInfo& l : locales()) {
    if (l.code == code) return l;
  }
  return locales().front();
}

}  // namespace vek::formats
