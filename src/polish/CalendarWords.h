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

// Whether a month's name, said in lower case, names the month where it stands. "may" and
// "march" are the month only where the words around make them one ("in may", "march 3rd", not
// "we had to march 2 miles", where the number counts the word after it, nor "the protesters march
// 2 by 2", where a subject comes before); "august" is the month but where it qualifies what
// follows ("an august institution", "the august members of the board"); the other months always
// are.
bool namesMonth(std::string_view month, const MonthNeighbours& around);

}  // namespace vantrel::calendar
