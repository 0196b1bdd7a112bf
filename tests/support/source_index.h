// The program's sources read as a compiler reads them, for the architecture tests: comments
// gone, adjacent string literals joined, the tree's own macros expanded where they are used,
// code cut into whole statements whatever its lines, every statement knowing the function (or,
// outside functions, the declared name) it stands in, and names resolved through the tree's
// namespace aliases, using-declarations and type aliases. The tree is read once a process.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

enum class TokenKind { WORD, NUMBER, STRING, CHAR, PUNCT };

struct Token {
  TokenKind kind = TokenKind::PUNCT;
  std::string text;  // as written; for STRING and CHAR the value between the quotes, escapes kept
  int line = 0;      // 1-based, of the place the reader sees (a macro's use, not its body)
};

// One statement: from the end of the last one (';', or a block's brace) to its own end.
struct Statement {
  std::vector<Token> tokens;
  std::string place;     // the enclosing function's name; outside functions, the declared name
  bool in_function = false;
  bool in_class = false;  // a member's declaration
  int line = 0;          // its first token's line
};

// A function defined in a file: its name and where its body's statements lie.
struct FunctionBody {
  std::string name;
  std::string qualified;     // as written before the parameters: "Page::draw", "main"
  std::vector<Token> head;   // the tokens before the body's brace (return type, parameters)
  int line = 0;              // of its name
  std::size_t first = 0;     // its statements: [first, end) of the file's statements
  std::size_t end = 0;
};

struct Include {
  std::string name;
  bool angled = false;
  int line = 0;
};

struct MacroDefinition {
  std::string name;
  int line = 0;
  bool function_like = false;
  std::vector<std::string> parameters;
  std::vector<Token> body;
};

struct SourceFile {
  std::string path;                 // from the source root, '/'-separated
  std::vector<std::string> lines;   // as written
  std::vector<Token> tokens;        // before macros are expanded
  std::vector<Include> includes;
  std::vector<MacroDefinition> macros;
  std::vector<Statement> statements;
  std::vector<FunctionBody> functions;
  std::map<std::string, std::string> aliases;  // name -> the qualified name it stands for
  std::vector<std::string> used_namespaces;    // using namespace N;
};

// The tree's own macros and integer constants, shared by every file.
struct TreeTables {
  std::map<std::string, MacroDefinition> macros;
  std::map<std::string, std::string> aliases;     // from the headers, seen by their includers
  std::map<std::string, long long> constants;     // NAME = integer worked out from literals
  std::set<std::string> defined_functions;        // names of functions the tree defines
  std::map<std::string, std::set<std::string>> function_folders;  // name -> folders defining it
};

struct SourceTree {
  std::string root;
  std::vector<std::shared_ptr<const SourceFile>> files;  // sorted by path
  TreeTables tables;
  const SourceFile* find(const std::string& path) const;
};

// Reads every .cpp and .h under `folders` of `root` (a file's text in `replaced` stands in for
// the one on disc, or adds a file).
SourceTree read_source_tree(const std::string& root, const std::vector<std::string>& folders,
                            const std::map<std::string, std::string>& replaced = {});

// The same tree with one file's text replaced (or added): the file is read again against the
// tree's tables with its own macros and aliases added; every other file is shared.
SourceTree replace_source_file(const SourceTree& tree, const std::string& path,
                               const std::string& text);

// The program's own tree, read once a process.
const SourceTree& program_tree();

// The source folders named in the top CMakeLists.txt, in their layer order.
std::vector<std::string> list_source_folders(const std::string& root);

// Splits one text into tokens (comments dropped, directives kept as PUNCT "#" lines apart).
std::vector<Token> tokenize_source(const std::string& text);

// The qualified name that ends at token `at` of a statement ("std", "::", "fopen" gives
// "std::fopen"; a leading "::" is dropped), with its first part resolved through the file's
// and the tree's aliases. `start` receives the index of the name's first token.
std::string resolve_name(const SourceTree& tree, const SourceFile& file,
                         const std::vector<Token>& tokens, std::size_t at, std::size_t* start);

// The value of the integer constant expression made of tokens [from, to), with the tree's
// integer constants, or nothing.
std::optional<long long> evaluate_integer(const TreeTables& tables, const std::vector<Token>& tokens,
                                          std::size_t from, std::size_t to);

// The value of a numeric literal ("25.4f", "0x8000", "1'000"), or nothing.
std::optional<double> literal_value(const std::string& text);
bool is_floating_literal(const std::string& text);
