/*
 * Holds a fixed table that serves two ways of handling jargon from the same rows: one substitutes
 * a term, the other keeps it and adds an explanation. It is data only, with no searching or
 * rewriting logic, so matching rules such as word boundaries and letter case belong to the code
 * that walks it. That code reads the rows from first to last, which makes a row's position part of
 * its behaviour. Nothing here changes at run time, so the table can be read from several threads
 * without locking.
 */
#pragma once

#include <array>
#include <string_view>

namespace vantrel {

// Business and technology jargon: the term searched for, the plain words that replace it when
// jargon is simplified, and the meaning added after its first use when jargon is explained. Rows
// are processed in this order, each on the text the previous row left.
struct JargonTerm {
    // The three members are views, not owned strings. The table's rows point at string literals,
    // which live as long as the program; a row built from a temporary std::string would be left
    // dangling. A term is not always a single word: "circle back" has a space, "low-hanging fruit"
    // a hyphen, "CI/CD" a slash and "P&L" an ampersand. Splitting the text into runs of letters
    // and comparing them one at a time would therefore miss such rows.
    std::string_view term;
    // Can contain the term itself: "ecosystem" becomes "platform ecosystem". Simplifying text that
    // was already simplified would find the term again and give "platform platform ecosystem", so
    // a row should be applied once to a given text. The wording starts in lower case even for
    // acronyms, as in "MVP" to "minimum viable product", so a capital at the start of a sentence
    // cannot come from the table.
    std::string_view plain;
    // A bare phrase with no brackets, no leading capital and no final full stop, ready to be set
    // inside a sentence. It can hold commas of its own, as "bandwidth" does. For an acronym it
    // need not spell out the letters: "ROI" gives "a measure of profitability relative to cost",
    // while the expansion "return on investment" is in the plain wording.
    std::string_view meaning;
};

// The size is written by hand: an extra row without raising 84 fails to compile, while a missing
// one leaves a last row of three empty views. Fields are filled by position and share one type, so
// swapping two strings still compiles. Before inserting or moving a row, check what its wording
// exposes to later ones. The meaning of "buy-in" mentions "stakeholders", whose row comes later
// and so sees that added word; the meaning of "SOW" mentions "deliverables", whose row has already
// run. Being inline, the table is one object shared by all files that include it.
inline constexpr std::array<JargonTerm, 84> kJargonGlossary{{
    {"leverage", "use", "make use of existing resources for advantage"},
    {"synergies", "working together", "combined effort producing greater results"},
    {"circle back", "follow up", "revisit a topic later"},
    {"move the needle", "make a difference", "produce noticeable change"},
    {"low-hanging fruit", "easy wins", "easily achievable tasks or goals"},
    {"boil the ocean", "do too much", "attempt an impossibly large task"},
    {"paradigm shift", "major change", "fundamental change in approach or thinking"},
    {"actionable insights", "useful findings", "information that can directly guide action"},
    {"bandwidth", "capacity", "available time, resources, or mental energy"},
    {"deep dive", "detailed analysis", "thorough examination of a topic"},
    {"touch base", "check in", "briefly connect or communicate"},
    {"think outside the box", "think creatively", "approach a problem in an unconventional way"},
    {"run it up the flagpole", "get approval", "present an idea to leadership for feedback"},
    {"peel back the onion", "examine in detail", "investigate layers of complexity"},
    {"ducks in a row", "organized", "everything properly arranged and ready"},
    {"level set", "align understanding", "ensure everyone shares the same baseline knowledge"},
    {"take it offline", "discuss separately", "continue the conversation outside the current meeting"},
    {"ping", "contact", "send a quick message or notification"},
    {"on my radar", "on my list", "something I'm aware of and tracking"},
    {"put a pin in it", "pause this topic", "temporarily set aside for later discussion"},
    {"value prop", "value proposition", "the unique benefit your product or service offers"},
    {"core competency", "key strength", "a defining capability or area of expertise"},
    {"buy-in", "agreement", "support and commitment from stakeholders"},
    {"drill down", "investigate", "examine more specific details"},
    {"bleeding edge", "cutting edge", "extremely advanced technology, potentially risky"},
    {"wheelhouse", "area of expertise", "a person's area of strength or comfort"},
    {"ecosystem", "platform ecosystem", "interconnected set of products, services, and partners"},
    {"iterate", "revise repeatedly", "make incremental improvements through cycles"},
    {"ramp up", "increase", "scale up or accelerate"},
    {"bandwidth constrained", "too busy", "having limited time or resources available"},
    {"scalable", "able to grow", "capable of handling increased demand"},
    {"disruptive", "game-changing", "radically altering an industry or market"},
    {"pivot", "change direction", "shift strategy or focus"},
    {"bootstrap", "self-fund", "build a company without external investment"},
    {"burn rate", "spending rate", "rate at which a company spends its capital"},
    {"runway", "time remaining", "how long a company can operate before running out of money"},
    {"deliverables", "outputs", "tangible products or results to be delivered"},
    {"stakeholders", "involved parties", "people with an interest or concern in a project"},
    {"onboarding", "getting started", "process of integrating a new user or employee"},
    {"pain point", "problem", "a specific issue that customers experience"},
    {"value add", "benefit", "something that enhances worth or usefulness"},
    {"quick win", "easy success", "a task that can be completed quickly with visible results"},
    {"game changer", "transformation", "something that significantly alters the current situation"},
    {"out of pocket", "unavailable", "temporarily not reachable"},
    {"hard stop", "firm deadline", "an absolute time limit"},
    {"peel the onion", "dig deeper", "examine layers of a problem"},
    {"double-click", "explore further", "dive deeper into a specific topic"},
    {"table stakes", "minimum requirements", "basic features needed to compete"},
    {"north star", "guiding vision", "overarching goal that guides decisions"},
    {"swim lanes", "areas of responsibility", "clearly defined roles within a team"},
    {"pipeline", "workflow", "a series of stages work passes through"},
    {"dogfood", "test internally", "use your own product to find issues"},
    {"sprint", "short work cycle", "a fixed time period for completing work"},
    {"kanban", "visual workflow", "a method for visualizing and managing work"},
    {"agile", "flexible approach", "an iterative approach to project management"},
    {"waterfall", "sequential process", "a linear project management approach"},
    {"MVP", "minimum viable product", "a version with just enough features to be usable"},
    {"ROI", "return on investment", "a measure of profitability relative to cost"},
    {"KPI", "key performance indicator", "a measurable value showing how effectively objectives are achieved"},
    {"OKR", "objectives and key results", "a goal-setting framework"},
    {"B2B", "business-to-business", "commerce between businesses"},
    {"B2C", "business-to-consumer", "commerce between businesses and consumers"},
    {"SaaS", "software as a service", "software licensed on a subscription basis"},
    {"API", "application programming interface", "a set of routines for building software"},
    {"SDK", "software development kit", "tools for building applications"},
    {"UI", "user interface", "the visual elements users interact with"},
    {"UX", "user experience", "the overall experience of using a product"},
    {"SEO", "search engine optimization", "improving visibility in search results"},
    {"CRM", "customer relationship management", "tools for managing customer interactions"},
    {"CMS", "content management system", "software for creating and managing digital content"},
    {"CI/CD", "continuous integration and delivery", "automated software release process"},
    {"P&L", "profit and loss", "financial statement summarizing revenues and costs"},
    {"SOP", "standard operating procedure", "step-by-step instructions for routine tasks"},
    {"NDA", "non-disclosure agreement", "a legal contract to protect confidential information"},
    {"MOU", "memorandum of understanding", "a non-binding agreement between parties"},
    {"SLA", "service level agreement", "commitment between service provider and client"},
    {"SOW", "statement of work", "a document defining project deliverables and timeline"},
    {"TAM", "total addressable market", "the total market demand for a product or service"},
    {"ICP", "ideal customer profile", "a description of the perfect customer"},
    {"MRR", "monthly recurring revenue", "predictable monthly income"},
    {"ARR", "annual recurring revenue", "predictable annual income"},
    {"churn", "customer loss", "the rate at which customers stop using a service"},
    {"CAC", "customer acquisition cost", "cost to acquire a new customer"},
    {"LTV", "lifetime value", "total revenue expected from a customer"},
}};

}  // namespace vantrel
