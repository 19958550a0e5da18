#include "polish/SpokenNumbers.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

std::string converted(const std::string& text) {
    Sentence s;
    s.text = text;
    return convertSpokenNumbers(s).text;
}

struct Case {
    const char* input;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.input << '"';
}

class NumberCases : public ::testing::TestWithParam<Case> {};

TEST_P(NumberCases, WritesNumbersAsPeopleWriteThem) {
    EXPECT_EQ(converted(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Money, NumberCases, ::testing::Values(
    Case{"I owe you five dollars", "I owe you $5"},
    Case{"it costs 7 dollars", "it costs $7"},
    Case{"two hundred dollars", "$200"},
    Case{"fifty cents", "$0.50"},
    Case{"two grand", "$2000"},
    Case{"twenty five dollars", "$25"},
    Case{"a hundred dollars", "$100"},
    Case{"a hundred dollar bill", "a $100 bill"},
    Case{"one dollar", "$1"},
    Case{"ten bucks", "$10"}));

INSTANTIATE_TEST_SUITE_P(Counts, NumberCases, ::testing::Values(
    Case{"five hundred people", "500 people"},
    Case{"two thousand users", "2,000 users"},
    Case{"three thousand five hundred", "3,500"},
    Case{"two hundred and fifty", "250"},
    Case{"one point five million", "1.5 million"},
    Case{"one point five thousand", "1.5 thousand"},
    Case{"twenty five people", "25 people"},
    Case{"twenty-five people", "25 people"},
    Case{"nineteen ninety nine", "1999"},
    Case{"twenty twenty four", "2024"},
    Case{"ten percent", "10%"},
    Case{"one percent", "1%"},
    Case{"50 % of", "50 % of"},
    Case{"page one", "page 1"},
    Case{"three quarters", "3/4"},
    Case{"one half of it", "1/2 of it"},
    Case{"two thirds", "2/3"},
    Case{"first place", "1st place"},
    Case{"she came in second place", "she came in 2nd place"},
    // The idiom says why, not a placing.
    Case{"it was never saved there in the first place", "it was never saved there in the first place"}));

// "one" as a pronoun stays a word.
INSTANTIATE_TEST_SUITE_P(OneAsAWord, NumberCases, ::testing::Values(
    Case{"no one came", "no one came"},
    Case{"the one I want", "the one I want"},
    Case{"one-on-one", "one-on-one"},
    Case{"someone", "someone"},
    Case{"one of the best", "one of the best"}));

INSTANTIATE_TEST_SUITE_P(TimesAndDates, NumberCases, ::testing::Values(
    Case{"quarter past three", "3:15"},
    Case{"half past 10", "10:30"},
    Case{"quarter to three", "2:45"},
    Case{"quarter to one", "12:45"},
    Case{"at 3 o'clock", "at 3:00"},
    Case{"meet at noon", "meet at 12 PM"},
    Case{"Noon", "12 PM"},
    Case{"3:30pm", "3:30 pm"},
    Case{"3:30 PM", "3:30 PM"},
    Case{"5  pm", "5 pm"},
    Case{"May twentieth", "May 20"},
    Case{"the twentieth of July", "July 20"},
    Case{"meet at three thirty", "meet at 3:30"},
    Case{"three forty five pm", "3:45 pm"},
    Case{"I ran three fifteen minute laps", "I ran 3 15 minute laps"},
    // Two numbers in a row are a year or a time only where the words around say so.
    Case{"we took twelve fifteen minute breaks", "we took 12 15 minute breaks"},
    Case{"give me eleven twenty dollar bills", "give me 11 $20 bills"},
    Case{"the score was fifteen thirty", "the score was 15 30"},
    Case{"back in eighteen sixty five", "back in 1865"},
    Case{"she was born in nineteen ninety", "she was born in 1990"},
    Case{"March twenty twenty", "March 2020"},
    Case{"at twelve fifteen", "at 12:15"}));

// A code read digit by digit is one run of digits, grouped where the speaker paused; two digits
// alone stay two numbers, and never leave a word between digits.
INSTANTIATE_TEST_SUITE_P(DigitRuns, NumberCases, ::testing::Values(
    Case{"five five five one two one two", "5551212"},
    Case{"five five five, one two one two", "555, 1212"},
    Case{"my pin is one two three four", "my pin is 1234"},
    Case{"one one two", "112"},
    Case{"zero zero seven", "007"},
    Case{"double five one two", "5512"},
    Case{"nine triple one", "9111"},
    Case{"five one", "5 1"},
    Case{"one two", "1 2"},
    Case{"give me two five dollar bills", "give me 2 $5 bills"},
    Case{"a double five", "a double 5"},
    Case{"one two three hundred", "1 2 300"}));

// A phone number as people say it keeps every digit in its place and is written as one, where the
// words say it is one: a toll-free "eight hundred", "area code", "extension", a word of calling.
INSTANTIATE_TEST_SUITE_P(PhoneNumbers, NumberCases, ::testing::Values(
    Case{"call one eight hundred four four four five five five five", "call 1-800-444-5555"},
    Case{"our toll free number is eight hundred five five five one two one two",
         "our toll free number is 800-555-1212"},
    Case{"the help line is one eight hundred two seven three three two two five extension four",
         "the help line is 1-800-273-3225 extension 4"},
    Case{"call five five five one two one two now", "call 555-1212 now"},
    Case{"call me at five five five one two one two", "call me at 555-1212"},
    Case{"text me at two one two five five five one two three four", "text me at 212-555-1234"},
    Case{"my number is four one five five five five one two one two", "my number is 415-555-1212"},
    Case{"my cell is area code four one five five five five one two one two",
         "my cell is area code 415-555-1212"},
    Case{"call me at one four one five five five five one two one two", "call me at 1-415-555-1212"},
    Case{"call six one seven oh five five one two three four", "call 617-055-1234"},
    Case{"call five five five double four one two", "call 555-4412"},
    Case{"call five five five twelve twelve", "call 555-1212"},
    Case{"five five five one two one two extension four five", "555-1212 extension 45"},
    Case{"dial extension oh five", "dial extension 05"},
    Case{"call five five five one two one two twenty times", "call 555-1212 20 times"},
    Case{"my direct line is four one five five five five triple seven two", "my direct line is 415-555-7772"},
    // Not a phone number: another shape, another number, or nothing that says so.
    Case{"call nine one one", "call 911"},
    Case{"my account number is one two three four five six seven", "my account number is 1234567"},
    Case{"one eight hundred flowers", "1 800 flowers"},
    Case{"call eight hundred people", "call 800 people"},
    Case{"the area code is four one five", "the area code is 415"},
    Case{"see line one two three four five six seven", "see line 1234567"}));

// Dollars and the cents after them are one amount; two amounts stay two.
INSTANTIATE_TEST_SUITE_P(DollarsAndCents, NumberCases, ::testing::Values(
    Case{"thirty dollars and twenty cents", "$30.20"},
    Case{"the total was twenty dollars and fifty cents", "the total was $20.50"},
    Case{"five dollars and five cents", "$5.05"},
    Case{"nine dollars and ninety nine cents", "$9.99"},
    Case{"one dollar and one cent", "$1.01"},
    Case{"a dollar and fifty cents", "$1.50"},
    Case{"I found a dollar and seventy cents", "I found $1.70"},
    Case{"she paid a thousand dollars and ten cents", "she paid $1,000.10"},
    Case{"a thousand dollars", "a thousand dollars"},
    Case{"it was a hundred dollars and twenty cents", "it was $100.20"},
    Case{"two thousand dollars and fifty cents", "$2,000.50"},
    Case{"ten dollars and fifty cents each", "$10.50 each"},
    Case{"two dollars fifty", "$2.50"},
    Case{"it costs two dollars fifty each", "it costs $2.50 each"},
    Case{"he paid a hundred and twenty dollars", "he paid $120"},
    Case{"they built a hundred and twenty houses", "they built 120 houses"},
    Case{"a thousand and one excuses", "a thousand and one excuses"},
    Case{"there are a hundred reasons", "there are a hundred reasons"},
    Case{"between five dollars and fifty cents", "between $5 and $0.50"},
    Case{"ten dollars for you and fifty cents for me", "$10 for you and $0.50 for me"},
    Case{"it was five dollars and change", "it was $5 and change"},
    Case{"pay five dollars twenty times", "pay $5 20 times"},
    Case{"twenty five cents", "25 cents"}));

// "oh" between spoken digits is a zero.
INSTANTIATE_TEST_SUITE_P(SpokenZero, NumberCases, ::testing::Values(
    Case{"four oh four", "404"},
    Case{"a four oh four error", "a 404 error"},
    Case{"seven oh one", "701"},
    Case{"one oh one", "101"},
    Case{"two oh one five", "2015"},
    Case{"double oh seven", "007"},
    Case{"nineteen oh four", "1904"},
    Case{"in twenty oh five", "in 2005"},
    Case{"flight twelve oh one", "flight 1201"},
    Case{"five oh no", "5 oh no"},
    Case{"oh two things", "oh 2 things"}));

// The scale word and the currency of a range's second end belong to both ends.
INSTANTIATE_TEST_SUITE_P(Ranges, NumberCases, ::testing::Values(
    Case{"three to five thousand dollars", "$3,000 to $5,000"},
    Case{"three to five thousand people", "3,000 to 5,000 people"},
    Case{"two or three hundred", "200 or 300"},
    Case{"between two and three thousand", "between 2,000 and 3,000"},
    Case{"twenty to thirty thousand bucks", "$20,000 to $30,000"},
    Case{"five to ten dollars", "$5 to $10"},
    Case{"one or two bucks", "$1 or $2"},
    Case{"two hundred to three hundred dollars", "$200 to $300"},
    Case{"five thousand dollars", "$5,000"},
    Case{"two point five dollars", "$2.5"},
    Case{"one or two people", "1 or 2 people"},
    Case{"from one to five", "from 1 to 5"},
    Case{"between one and three", "between 1 and 3"},
    Case{"two to three million", "2 to 3 million"},
    Case{"ten to five thousand", "10 to 5,000"},
    Case{"three to five thousand two hundred", "3 to 5,200"},
    Case{"a one to one meeting", "a one to one meeting"},
    Case{"one and a half", "one and a half"}));

// Decimals, clock times with a spoken zero, and ordinals: written whole or left as words.
INSTANTIATE_TEST_SUITE_P(Neighbours, NumberCases, ::testing::Values(
    Case{"one point five", "1.5"},
    Case{"three point one four", "3.14"},
    Case{"zero point five percent", "0.5%"},
    Case{"version two point oh", "version 2.0"},
    Case{"version two point one point three", "version 2.1.3"},
    Case{"one point twenty five", "1.25"},
    Case{"twelve point five thousand", "12.5 thousand"},
    Case{"the point is", "the point is"},
    Case{"he scored one point", "he scored 1 point"},
    Case{"at nine oh five", "at 9:05"},
    Case{"ten oh five pm", "10:05 pm"},
    Case{"May twenty first", "May 21"},
    Case{"the twenty first of May", "May 21"},
    Case{"December thirty first", "December 31"},
    Case{"the twenty first century", "the 21st century"},
    Case{"twenty second place", "22nd place"},
    Case{"one hundred twenty third", "123rd"},
    Case{"twenty first-time buyers", "20 first-time buyers"},
    Case{"the first of May", "the first of May"},
    Case{"born in two thousand five", "born in 2005"},
    Case{"March two thousand ten", "March 2010"},
    Case{"in nineteen hundred", "in 1900"},
    Case{"since two thousand five hundred users", "since 2,500 users"},
    Case{"they march two thousand soldiers", "they march 2,000 soldiers"},
    Case{"two thousand five", "2,005"}));

// A number said in groups is written whole where the words around say what it names, and stays
// in words where they do not: never half of it in digits.
INSTANTIATE_TEST_SUITE_P(SaidInGroups, NumberCases, ::testing::Values(
    Case{"we moved to two fifty oak avenue", "we moved to 250 oak avenue"},
    Case{"five twenty north main street", "520 north main street"},
    Case{"room five sixteen", "room 516"},
    Case{"book room five sixteen for the review", "book room 516 for the review"},
    Case{"suite fourteen fifty", "suite 1450"},
    Case{"our suite is fourteen fifty", "our suite is 1450"},
    Case{"room number five sixteen", "room number 516"},
    Case{"flight two twelve leaves", "flight 212 leaves"},
    Case{"flight twenty two forty", "flight 2240"},
    Case{"apartment three twenty five", "apartment 325"},
    Case{"gate twelve fifteen", "gate 1215"},
    Case{"page one twenty", "page 120"},
    Case{"room nineteen ninety", "room 1990"},
    // Nothing says what the two name: words.
    Case{"it costs two fifty", "it costs two fifty"},
    Case{"we moved to two fifty", "we moved to two fifty"},
    Case{"I counted two twenty five", "I counted two twenty five"},
    // A count and a size, a single number, a code, a scale: as before.
    Case{"we walked two twenty minute blocks", "we walked 2 20 minute blocks"},
    Case{"room five", "room 5"},
    Case{"room five one six", "room 516"},
    Case{"room five hundred", "room 500"},
    Case{"two hundred fifty oak avenue", "250 oak avenue"},
    Case{"it is no way two fifty", "it is no way two fifty"}));

// A year said with "thousand" where the words say it is one; a quantity where they do not.
INSTANTIATE_TEST_SUITE_P(YearsWithThousand, NumberCases, ::testing::Values(
    Case{"the year two thousand nineteen was hard", "the year 2019 was hard"},
    Case{"in the year two thousand nine", "in the year 2009"},
    Case{"the year two thousand was odd", "the year 2000 was odd"},
    Case{"by two thousand five we had grown", "by 2005 we had grown"},
    Case{"until two thousand twenty five when we stop", "until 2025 when we stop"},
    Case{"from two thousand ten to two thousand twenty", "from 2010 to 2020"},
    Case{"before two thousand twelve.", "before 2012."},
    Case{"done by twenty thirty we hope", "done by 2030 we hope"},
    Case{"from nineteen ninety to twenty twenty", "from 1990 to 2020"},
    Case{"increase it by two thousand", "increase it by 2,000"},
    Case{"until two thousand people came", "until 2,000 people came"},
    Case{"from two thousand twenty users", "from 2,020 users"},
    Case{"by two thousand five hundred votes", "by 2,500 votes"}));

// An hour and its minutes said without "at" are a time where a day or a part of one stands beside
// them.
INSTANTIATE_TEST_SUITE_P(ClockWithoutAt, NumberCases, ::testing::Values(
    Case{"the dentist appointment is tuesday three thirty", "the dentist appointment is tuesday 3:30"},
    Case{"tomorrow three fifteen works", "tomorrow 3:15 works"},
    Case{"three thirty on friday is fine", "3:30 on friday is fine"},
    Case{"three thirty this afternoon", "3:30 this afternoon"},
    Case{"eleven forty five in the morning", "11:45 in the morning"},
    Case{"friday nine oh five", "friday 9:05"},
    Case{"friday three fifteen minute talks", "friday 3 15 minute talks"},
    Case{"at three fifteen minute intervals", "at 3 15 minute intervals"},
    Case{"three thirty people came on friday", "three thirty people came on friday"}));

// After a word of change, "by" and "from" bring a difference or a starting amount, not a year
// or a time; a span of years runs forward. Years and times the words do say are kept.
INSTANTIATE_TEST_SUITE_P(AmountsAfterByAndFrom, NumberCases, ::testing::Values(
    Case{"the price went up by two thousand ten", "the price went up by 2,010"},
    Case{"sales went up by two thousand fifty and then fell", "sales went up by 2,050 and then fell"},
    Case{"increase the budget by two thousand ten", "increase the budget by 2,010"},
    Case{"it fell from two thousand forty.", "it fell from 2,040."},
    Case{"it dropped from two thousand forty to nineteen hundred", "it dropped from 2,040 to 1,900"},
    Case{"from two thousand forty to two thousand ten", "from 2,040 to 2,010"},
    Case{"it went up by two fifty", "it went up by two fifty"},
    Case{"the price rose from one twenty to two fifty", "the price rose from one twenty to two fifty"},
    // Years and times all the same.
    Case{"sales grew from two thousand ten to two thousand twenty", "sales grew from 2010 to 2020"},
    Case{"we finish by two thousand ten.", "we finish by 2010."},
    Case{"in two thousand ten and two thousand five", "in 2010 and 2005"},
    Case{"meet me by two fifty", "meet me by 2:50"},
    Case{"we met in may two thousand ten", "we met in may 2010"},
    Case{"in may nineteen ninety", "in may 1990"},
    Case{"the troops march two thousand miles", "the troops march 2,000 miles"}));

// A scale word after a number with a scale of its own starts the next number.
INSTANTIATE_TEST_SUITE_P(ScaleOfItsOwn, NumberCases, ::testing::Values(
    Case{"in the year two thousand ten thousand people came", "in the year 2000 10,000 people came"},
    Case{"two thousand ten thousand", "2,000 10,000"},
    Case{"two thousand ten", "2,010"},
    Case{"two hundred ten thousand", "210,000"},
    Case{"three thousand two hundred people", "3,200 people"}));

// An hour and its minutes are a time only where nothing else claims them: a street's name makes
// them a house number, and after "on friday" a noun they count makes them the count that opens the
// next phrase. A span of times is written whole when one of its ends says time.
INSTANTIATE_TEST_SUITE_P(TimesAndWhatElseNumbersName, NumberCases, ::testing::Values(
    Case{"i live at two fifty oak avenue", "i live at 250 oak avenue"},
    Case{"at five twenty north main street", "at 520 north main street"},
    Case{"meet at two fifty", "meet at 2:50"},
    Case{"on friday five twenty people came", "on friday five twenty people came"},
    Case{"on friday three thirty works for me", "on friday 3:30 works for me"},
    Case{"on friday three thirty we meet", "on friday 3:30 we meet"},
    Case{"see you on friday three thirty", "see you on friday 3:30"},
    Case{"friday three thirty works for me", "friday 3:30 works for me"},
    Case{"from two thirty to three fifteen", "from 2:30 to 3:15"},
    Case{"from two thirty until three fifteen", "from 2:30 until 3:15"},
    Case{"from nine to five thirty", "from 9 to 5:30"},
    Case{"two thirty to three fifteen pm", "2:30 to 3:15 pm"},
    Case{"nine oh five to ten oh five tomorrow", "9:05 to 10:05 tomorrow"},
    Case{"two thirty to three fifteen", "two thirty to three fifteen"}));

TEST(SpokenNumbers, DigitsOfOtherScriptsAreLeftAsTheyAre) {
    // ICU's \d also matches these; no conversion may take them for ASCII digits or throw.
    EXPECT_EQ(converted("meet me at quarter to \u0663 please"), "meet me at quarter to \u0663 please");
    EXPECT_EQ(converted("\u0663 dollars and \u0966\u0967 percent"), "\u0663 dollars and \u0966\u0967 percent");
}

TEST(SpokenNumbers, SignsTheUserWroteAreKept) {
    EXPECT_EQ(converted("the price in \u00a4 is five"), "the price in \u00a4 is 5");
    EXPECT_EQ(converted("\u00a4CUR is a code"), "\u00a4CUR is a code");
}

TEST(SpokenNumbers, OnlyTheTextChangesAndLineBreaksSurviveTheTrim) {
    Sentence s{"  ", "\nfive apples\n", "?", " ", true};
    const Sentence out = convertSpokenNumbers(s);
    EXPECT_EQ(out.text, "\n5 apples\n");
    EXPECT_EQ(out.leadingWhitespace, "  ");
    EXPECT_EQ(out.delimiter, "?");
    EXPECT_EQ(out.trailingWhitespace, " ");
    EXPECT_TRUE(out.isQuestion);
    EXPECT_EQ(converted(""), "");
}

}  // namespace
