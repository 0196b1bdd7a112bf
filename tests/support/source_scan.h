// Architecture tests: each invariant of the program has one home (the one save, the number
// reader, the unit factor, the value gate, the listed tool, the run folder), and a check that
// reads the program's own sources as statements (tests/support/source_index.h) names, with file,
// line and function, every place where a path of the home's class goes around it. A short
// allow-list names each function that may do the home's work, and says why.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/source_index.h"

// One place of a program source that does the home's work.
struct SourceMatch {
  std::string file;   // from the source root, '/'-separated: "platform/files.cpp"
  int line = 0;       // 1-based
  std::string place;  // the function it stands in; outside functions, the declared name
  std::string text;   // the line as written, trimmed
};

// A function (or, outside functions, a declared name) that may do what the home otherwise does
// alone.
struct AllowedPlace {
  std::string file;   // from the source root
  std::string place;  // a function's name as its definition writes it, without its class
  std::string why;    // one sentence; an entry without a reason is refused
};

// What the matches leave once the allowed places are taken out, a "file:line: in place: text"
// line each; also every allowed place that no longer matches anything (a stale entry would let
// the next bypass in unseen) and every entry without a reason. Empty when the home holds.
std::string list_bypasses(const std::vector<SourceMatch>& matches,
                          const std::vector<AllowedPlace>& allowed);

// The match of `statement` at `line` of `file`.
SourceMatch match_at(const SourceFile& file, const Statement& statement, int line);

// True when the word at `at` is reached through an object (a.b, p->b): a member, not a name of
// a namespace.
bool is_member(const std::vector<Token>& tokens, std::size_t name_start);

// True when an unqualified name at `at` is used (called, or its address or value handed on),
// not declared: "copy(a, b)" and "= fopen;" are uses, "std::string copy(text)" is not.
bool is_named_use(const std::vector<Token>& tokens, std::size_t at);

// True when the name at `at` is declared there: a type stands before it.
bool is_declared_here(const std::vector<Token>& tokens, std::size_t at);

// Whether a resolved name is the banned one as the compiler would bind it: the same qualified
// name, or the same last part written with less of its qualification (under a using-directive,
// by argument-dependent lookup, or a C function named without std::). A name the tree defines as
// a function of its own is the tree's when written without qualification.
bool binds_to(const SourceTree& tree, const SourceFile& file, const std::string& resolved,
              const std::string& banned);

// A banned name where a statement uses it.
struct NameUse {
  const SourceFile& file;
  const Statement& statement;
  std::size_t start = 0;  // the index of the name's first token (its qualification's)
  std::size_t name = 0;   // the index of its last part
  std::string banned;     // the banned name it binds to
};

// Calls `visit` for each use of a banned name; `own` names are the program's own functions or
// values (found where the program uses them, written as they are declared).
void for_each_name(const SourceTree& tree, const std::vector<std::string>& banned,
                   const std::function<void(const NameUse&)>& visit, bool own = false);

// Every mention (call, address, alias) of the banned names outside member access.
std::vector<SourceMatch> find_names(const SourceTree& tree, const std::vector<std::string>& banned);

// Every use of the program's own names (a function, a constant, a global) outside member
// access and their declarations.
std::vector<SourceMatch> find_own_names(const SourceTree& tree, const std::vector<std::string>& names);

// The arguments of the call whose '(' stands at `open`: [begin, end) token ranges; `close`
// receives the index of its ')'.
std::vector<std::pair<std::size_t, std::size_t>> call_arguments(const std::vector<Token>& tokens,
                                                                std::size_t open,
                                                                std::size_t* close = nullptr);

// The file's folder: "nc/post_gm.cpp" gives "nc".
std::string folder_of_path(const std::string& path);

// A product of literals as the compiler folds it: in each chain of '*' and '/' the literal
// factors multiplied (and divided) together, whatever stands between them: "inches * 2.54 *
// 10.0" holds 25.4, "x / (254.0 / 10.0)" holds 1/25.4. Each literal alone is a product too.
struct LiteralProduct {
  double value = 0;
  bool floating = false;  // a floating literal among the factors (an integer chain divides whole)
  int digits = 0;         // significant digits of the literal, for a literal alone; 0 for a chain
  int line = 0;
};
std::vector<LiteralProduct> literal_products(const std::vector<Token>& tokens);

// The value of tokens [from, to) made of literals, + - * / and parentheses alone.
std::optional<double> literal_expression(const std::vector<Token>& tokens, std::size_t from,
                                         std::size_t to);
