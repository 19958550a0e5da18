#pragma once

#include <string_view>

namespace vantrel::calendar {

// Words are lower-cased; an empty neighbour means the start or the end of the clause.

// "monday" to "sunday".
bool isDayName(std::string_view word);

// "january" to "december".
bool isMonthName(std::string_view word);

// A day of the month or a year as it follows a month: "5", "21st", "fifth", "2024".
bool isDateNumber(std::string_view word);

// "may" and "march" after these words are a verb, never the month: "we may", "to march", "they
// will march".
bool takesVerb(std::string_view previous);

// The words around a month's name, lower-cased; empty where the clause ends or the word is not known.
struct MonthNeighbours {
    std::string_view beforePrevious;
    std::string_view previous;
    std::string_view next;
    std::string_view afterNext;
};

// Whether a month's name, said in lower case, names the month where it stands. "may", "march" and
// "august" are ordinary words as well ("we may", "soldiers march 2 abreast", "our august host"), so
// they name the month only where a date is meant: a day or an ordinal after them ("may 5th",
// "march third", not "march 2 miles", where the number counts the word after it), a year, or a
// word before them that brings in a time ("in may", "since march", "the first of may", "last
// august"); "august" also where the clause ends ("we met in late august", "i love august"). The
// other months always are.
bool namesMonth(std::string_view month, const MonthNeighbours& around);

}  // namespace vantrel::calendar
