/*
 * Turns one long literal of lower-case English words, parted by spaces, into a hash set for
 * exact-match lookups. The set is built on the first call to the accessor and shared by every
 * later caller, so the splitting is paid for once. Its entries are views into the literal and not
 * copies, which works because a string literal lives as long as the program.
 */
#include "dictation/CommonWords.h"

namespace vantrel {
namespace {

// The compiler joins these pieces with nothing between them, so each piece but the last must end
// in a space: without the one after "around as", the set would hold "asask" and lose both "as" and
// "ask". Order is free and a repeated word is harmless, since the set keeps one of each. Lookups
// compare exact characters, so "The" does not match "the".
constexpr std::string_view kCommonWordText =
    "a about above across after again against all almost alone along already also although "
    "always among an and another any anybody anyone anything anywhere are area areas around as "
    "ask asked asking asks at away b back backed backing backs be became because become "
    "becomes been before began behind being beings best better between big both but by c came "
    "can cannot case cases certain certainly clear clearly come could d did differ different "
    "differently do does done down downed downing downs during e each early either end ended "
    "ending ends enough even evenly event events ever every everybody everyone everything "
    "everywhere f face faces fact facts far felt few find finds first for four from full fully "
    "further furthered furthering furthers g gave general generally get gets give given gives "
    "go going good goods got great greater greatest group grouped grouping groups h had hand "
    "hands has have having he head heads held her here herself high higher highest him himself "
    "his hold holding holds how however i if important importantly in include included "
    "includes including indeed interest interested interesting interests into is it its itself "
    "j just k keep keeping keeps kept kind kinds knew know known knows l large largely last "
    "later latest least left less let lets like likely long longer longest looked looking "
    "looks low lower lowest m made make makes making man many may me mean means members men "
    "might mind moment moments more morning most mostly mr mrs much must my myself n necessary "
    "need needed needing needs never new newers newest next no nobody non noone not nothing "
    "now nowhere number numbers o of off often old older oldest on once one only open opened "
    "opening opens or order ordered ordering orders other others our ours out over own p part "
    "parted parting parts per perhaps place places point pointed pointing points possible "
    "present presented presenting presents problem problems put puts q quite r rather really "
    "right room rooms s said same saw say says second seconds see seem seemed seeming seems "
    "sees several shall she should show showed showing shows side sides since small smaller "
    "smallest so some somebody someone something somewhere state states still stilled stilling "
    "stills such sure t take taken takes than that the their them then there therefore these "
    "they thing things think thinks this those though thought thoughts three through thus to "
    "today together too took toward turn turned turning turns two u under until up upon us use "
    "used uses v very w want wanted wanting wants was way ways we well wells went were what "
    "when where whether which while who whole whose why will with within without work worked "
    "working works would x y year years yet you young younger youngest your yours z";

}  // namespace

const std::unordered_set<std::string_view>& CommonWords::set() {
    // Initialisation of a function-local static runs once, even when several threads make the
    // first call together; the others wait for it.
    static const std::unordered_set<std::string_view> words = [] {
        std::unordered_set<std::string_view> out;
        std::string_view rest = kCommonWordText;
        while (!rest.empty()) {
            const auto space = rest.find(' ');
            // For "a about above" `space` is 1, so the word is "a" and two characters are dropped,
            // leaving "about above". At the last word `space` is npos, and `substr` then takes all
            // that is left.
            const auto word = rest.substr(0, space);
            // Two spaces in a row give an empty word, which must not become an entry.
            if (!word.empty()) out.insert(word);
            // Must come before the step below: npos + 1 wraps to 0, so nothing would be removed
            // and the loop would never end.
            if (space == std::string_view::npos) break;
            rest.remove_prefix(space + 1);
        }
        return out;
    }();
    return words;
}

}  // namespace vantrel
