// Reading a file into statements and the tree into files and tables (tests/support/source_index.h).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/source_index.h"

namespace {

// The kind is compared too, so a string literal whose text is ";" or "{" never passes for
// punctuation.
bool is_punct(const Token& t, const char* p) { return t.kind == TokenKind::PUNCT && t.text == p; }
bool is_word(const Token& t, const char* w) { return t.kind == TokenKind::WORD && t.text == w; }

// The directives of a file: its includes and macros, with the tokens of its code (directives
// and the text under `#if 0` left out).
std::vector<Token> read_directives(const std::vector<Token>& tokens, SourceFile* file) {
  std::vector<Token> code;
  // Above zero, code, includes and macros are dropped. Both branches of an #if with any other
  // condition are kept.
  int skipping = 0;  // depth of nested #if under an #if 0
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!is_punct(tokens[i], "#")) {
      if (skipping == 0) code.push_back(tokens[i]);
      continue;
    }
    // The tokenizer closes a directive's line with an "<eol>" token; without one the directive
    // runs to the end of the tokens.
    std::size_t end = i + 1;
    while (end < tokens.size() && !is_punct(tokens[end], "<eol>")) ++end;
    const std::string directive = i + 1 < end ? tokens[i + 1].text : "";
    if (directive == "if" || directive == "ifdef" || directive == "ifndef") {
      // end == i + 3 means that "0" is the whole condition. Once skipping, any nested #if is
      // counted, so its #endif does not end the skipped text: "#if 0", "#ifdef A", "#endif",
      // "#endif" counts 1, 2, 1, 0.
      if (skipping > 0 || (directive == "if" && end == i + 3 && tokens[i + 2].text == "0"))
        ++skipping;
    } else if (directive == "endif" && skipping > 0) {
      --skipping;
    } else if (skipping == 0 && directive == "include" && i + 2 < end) {
      Include include;
      include.line = tokens[i].line;
      if (tokens[i + 2].kind == TokenKind::STRING) {
        include.name = tokens[i + 2].text;
      } else if (tokens[i + 2].kind == TokenKind::WORD) {
        include.name = tokens[i + 2].text;  // a macro that names the header
        include.angled = true;
      } else {
        include.angled = true;
        // The name between the angle brackets comes as several tokens, which are joined: "sys",
        // "/", "stat", ".", "h".
        for (std::size_t k = i + 3; k < end && !is_punct(tokens[k], ">"); ++k)
          include.name += tokens[k].text;
      }
      file->includes.push_back(include);
    } else if (skipping == 0 && directive == "define" && i + 2 < end) {
      MacroDefinition macro;
      macro.name = tokens[i + 2].text;
      macro.line = tokens[i + 2].line;
      std::size_t body = i + 3;
      // A function-like macro's '(' touches its name; on one line it is the next token.
      if (body < end && is_punct(tokens[body], "(") && tokens[body].line == tokens[i + 2].line) {
        macro.function_like = true;
        // The commas are passed over. A "..." is kept as a parameter, to be matched with
        // __VA_ARGS__ when the macro is expanded.
        for (++body; body < end && !is_punct(tokens[body], ")"); ++body)
          if (tokens[body].kind == TokenKind::WORD || is_punct(tokens[body], "..."))
            macro.parameters.push_back(tokens[body].text);
        ++body;
      }
      // After a parameter list without ")" body is one past end; min keeps the range valid and the
      // body empty.
      macro.body.assign(tokens.begin() + static_cast<long>(std::min(body, end)),
                        tokens.begin() + static_cast<long>(end));
      file->macros.push_back(macro);
    }
    // The loop's own step then passes the "<eol>", so that token does not reach the code.
    i = end;
  }
  return code;
}

// The code with the tree's macros (and the file's own) expanded where they are used; each
// expanded token takes the line of the use.
struct MacroTables {
  // Both maps are held by reference and must outlive the expansion.
  const std::map<std::string, MacroDefinition>& tree;
  const std::map<std::string, MacroDefinition>& own;
  // The file's own macro wins over a header's of the same name.
  const MacroDefinition* find(const std::string& name) const {
    const auto mine = own.find(name);
    if (mine != own.end()) return &mine->second;
    const auto found = tree.find(name);
    return found == tree.end() ? nullptr : &found->second;
  }
};

void expand_macros(const MacroTables& macros, const std::vector<Token>& in, std::size_t from, std::size_t to,
                   std::vector<std::string>* active, std::vector<Token>* out, int use_line) {
  for (std::size_t i = from; i < to; ++i) {
    const Token& t = in[i];
    const MacroDefinition* found = t.kind == TokenKind::WORD ? macros.find(t.text) : nullptr;
    const bool member = i > from && (is_punct(in[i - 1], ".") || is_punct(in[i - 1], "->"));
    // A name already on the stack stays as it is, as in the preprocessor, or a macro naming itself
    // would never end. Nesting also stops once nine names are active.
    if (!found || member ||
        std::find(active->begin(), active->end(), t.text) != active->end() || active->size() > 8) {
      out->push_back(t);
      if (use_line) out->back().line = use_line;
      continue;
    }
    const MacroDefinition& macro = *found;
    const int line = use_line ? use_line : t.line;
    std::vector<Token> body = macro.body;
    if (macro.function_like) {
      // Without a "(" after it, a function-like macro's name is an ordinary word.
      if (i + 1 >= to || !is_punct(in[i + 1], "(")) {
        out->push_back(t);
        continue;
      }
      // Starts with one empty argument, so "F()" gives one argument without tokens.
      std::vector<std::vector<Token>> arguments(1);
      int depth = 0;
      std::size_t k = i + 2;
      for (; k < to; ++k) {
        if (is_punct(in[k], "(") || is_punct(in[k], "[") || is_punct(in[k], "{")) ++depth;
        if (is_punct(in[k], ")") || is_punct(in[k], "]") || is_punct(in[k], "}")) {
          if (depth == 0) break;
          --depth;
        }
        // Commas inside brackets do not split. With parameters (x, ...) the use "F(a, b, c)" gives
        // two arguments, "a" and "b , c": once the "..." is reached, further commas belong to it.
        if (depth == 0 && is_punct(in[k], ",") &&
            !(macro.parameters.size() && macro.parameters.back() == "..." &&
              arguments.size() >= macro.parameters.size()))
          arguments.emplace_back();
        else
          arguments.back().push_back(in[k]);
      }
      std::vector<Token> substituted;
      for (std::size_t b = 0; b < body.size(); ++b) {
        const bool stringify = is_punct(body[b], "#") && b + 1 < body.size();
        const Token& word = stringify ? body[b + 1] : body[b];
        std::string name = word.text == "__VA_ARGS__" ? "..." : word.text;
        const auto p = std::find(macro.parameters.begin(), macro.parameters.end(), name);
        if (word.kind == TokenKind::WORD || name == "...") {
          if (p != macro.parameters.end()) {
            const std::size_t n = static_cast<std::size_t>(p - macro.parameters.begin());
            // A parameter for which the use gives no argument is replaced by nothing.
            std::vector<Token> arg = n < arguments.size() ? arguments[n] : std::vector<Token>{};
            if (name == "...")
              for (std::size_t extra = n + 1; extra < arguments.size(); ++extra) {
                arg.push_back({TokenKind::PUNCT, ",", line});
                arg.insert(arg.end(), arguments[extra].begin(), arguments[extra].end());
              }
            if (stringify) {
              std::string text;
              // The argument's tokens are joined with single blanks, so the original spacing is
              // lost: "a+b" becomes "a + b".
              for (const Token& a : arg) text += (text.empty() ? "" : " ") + a.text;
              substituted.push_back({TokenKind::STRING, text, line});
              ++b;
            } else {
              substituted.insert(substituted.end(), arg.begin(), arg.end());
            }
            continue;
          }
        }
        substituted.push_back(body[b]);
      }
      body = substituted;
      // k stands on the closing ")", and the loop's step passes it; an unclosed use ends the loop,
      // since k equals `to`.
      i = k;
    }
    // Token pasting joins the words on either side.
    std::vector<Token> pasted;
    // Runs after substitution, so arguments are pasted, and before the second scan, so a pasted
    // name can itself be a macro: "read_ ## x" with x given as "file" becomes the one word
    // "read_file".
    for (std::size_t b = 0; b < body.size(); ++b) {
      if (is_punct(body[b], "##") && !pasted.empty() && b + 1 < body.size()) {
        pasted.back().text += body[b + 1].text;
        ++b;
      } else {
        pasted.push_back(body[b]);
      }
    }
    // The name is on the stack only while its own body is scanned; popping it lets the next use in
    // the same text expand again.
    active->push_back(t.text);
    expand_macros(macros, pasted, 0, pasted.size(), active, out, line);
    active->pop_back();
  }
}

// What an opening brace starts. INIT braces stay inside their statement, a LAMBDA sets the
// enclosing statement aside, and the others end the statement before them. NAMESPACE also stands
// for the file's outermost level and an extern "C" block.
enum class Scope { NAMESPACE, CLASS, FUNCTION, BLOCK, LAMBDA, INIT };

// One frame for each open brace; the matching "}" reads it to know how to go on.
struct Frame {
  Scope scope;
  std::vector<Token> saved;  // a lambda's statement, taken up again at its end
  // The bracket depth of that statement, often 1 or more, as a lambda tends to stand among a
  // call's arguments.
  int saved_depth = 0;
  std::size_t function = 0;  // FUNCTION: its index in the file's functions
};

// Closing brackets lower the depth before the test and opening ones raise it after, so a "(" at
// the outer level is itself found. In "f(a = 1) = 2" the "=" found is at index 6, not 3. Braces
// and angle brackets are not counted, and `at` is left alone when nothing is found.
bool has_at_depth0(const std::vector<Token>& tokens, const char* p, std::size_t* at = nullptr) {
  int depth = 0;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (is_punct(tokens[k], ")") || is_punct(tokens[k], "]")) --depth;
    if (depth == 0 && tokens[k].text == p) {
      if (at) *at = k;
      return true;
    }
    if (is_punct(tokens[k], "(") || is_punct(tokens[k], "[")) ++depth;
  }
  return false;
}

// The name a statement outside any function declares: the word before its first '=', '(',
// '{', '[', ',' or ';'.
std::string declared_name(const std::vector<Token>& tokens) {
  // Here the name stands first: "using Path = std::string;" declares Path, while the general rule
  // below would work from the last word before a sign.
  if (!tokens.empty() && (is_word(tokens[0], "namespace") || is_word(tokens[0], "using"))) {
    for (const Token& t : tokens)
      if (t.kind == TokenKind::WORD && t.text != "namespace" && t.text != "using") return t.text;
  }
  // The last word before the stopping sign wins: "static const int LIMIT = 5;" passes static,
  // const and int and gives LIMIT.
  std::string last;
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::PUNCT &&
        (t.text == "=" || t.text == "(" || t.text == "{" || t.text == "[" || t.text == "," ||
         t.text == ";"))
      break;
    if (t.kind == TokenKind::WORD) last = t.text;
  }
  return last;
}

// Tells the brace after "if (...)" or "for (...)" from a lambda's body when both follow a ")".
bool starts_control(const std::vector<Token>& tokens) {
  if (tokens.empty()) return false;
  for (const char* k : {"if", "for", "while", "switch", "catch", "else", "do", "try"})
    if (is_word(tokens[0], k)) return true;
  return false;
}

// The function whose body a brace at non-function scope opens, or an empty name.
std::string function_head_name(const std::vector<Token>& head, std::string* qualified, int* line) {
  std::size_t open = 0;
  if (!has_at_depth0(head, "(", &open) || open == 0) return "";
  std::size_t name = open - 1;
  if (head[name].kind != TokenKind::WORD) {
    // operator(), operator==, ...: the word "operator" before them.
    std::size_t k = name;
    while (k > 0 && !is_word(head[k], "operator")) --k;
    // For "operator==" the name returned is the bare word "operator"; the sign after it is left
    // out.
    if (!is_word(head[k], "operator")) return "";
    name = k;
  }
  // Each "::" before the name moves the start back by two tokens: in "void Page::draw(" it goes
  // from draw at 3 to Page at 1, which gives "Page::draw".
  std::size_t first = name;
  while (first >= 2 && is_punct(head[first - 1], "::")) first -= 2;
  if (first >= 1 && is_punct(head[first], "~")) --first;
  *qualified = "";
  for (std::size_t k = first; k <= name; ++k) *qualified += head[k].text;
  *line = head[name].line;
  return head[name].text;
}

// Gathers tokens in `pending` until a ";" or a brace ends the statement, with one frame for each
// open brace. Tokens are moved out of `code`, which is used up afterwards. Macros must be expanded
// before, since a brace or ";" from a macro shapes statements too.
void read_statements(std::vector<Token>& code, SourceFile* file) {
  // This bottom frame is the file itself and is never popped, so frames.back() is valid
  // throughout.
  std::vector<Frame> frames(1, Frame{Scope::NAMESPACE, {}, 0, 0});
  std::vector<Token> pending;
  int depth = 0;  // of ( [ and initialiser braces within the pending statement
  auto in_function = [&]() {
    for (const Frame& f : frames)
      if (f.scope == Scope::FUNCTION) return true;
    return false;
  };
  auto place = [&]() -> std::string {
    // Blocks and lambdas have no name of their own, so their statements take the name of the
    // function around them.
    for (std::size_t k = frames.size(); k-- > 0;)
      if (frames[k].scope == Scope::FUNCTION) return file->functions[frames[k].function].name;
    return declared_name(pending);
  };
  auto emit = [&]() {
    if (!pending.empty()) {
      Statement s;
      // Must come before `pending` is moved away, because outside functions the place is read from
      // its tokens.
      s.place = place();
      s.in_function = in_function();
      s.in_class = !s.in_function && frames.back().scope == Scope::CLASS;
      s.line = pending.front().line;
      s.tokens = std::move(pending);
      file->statements.push_back(std::move(s));
    }
    pending.clear();
    depth = 0;
  };
  for (Token& t : code) {
    if (t.kind == TokenKind::PUNCT && (t.text == "(" || t.text == "[")) ++depth;
    // The clamp keeps a stray closing bracket from making the depth negative, which would stop
    // later ";" from ending statements.
    if (t.kind == TokenKind::PUNCT && (t.text == ")" || t.text == "]")) depth = std::max(0, depth - 1);
    // The semicolons in a "for (;;)" head stand at depth 1 and do not end the statement.
    if (is_punct(t, ";") && depth == 0) {
      pending.push_back(t);
      emit();
      continue;
    }
    if (is_punct(t, "{")) {
      const Token* prev = pending.empty() ? nullptr : &pending.back();
      const bool after_paren = prev && (is_punct(*prev, ")") || is_punct(*prev, "]"));
      // INIT is the answer when no test below claims the brace, so "int n{3};" stays one
      // statement.
      Scope scope = Scope::INIT;
      if (in_function()) {
        bool lambda = false;
        // A "[" at the start, after punctuation or after "return" opens a capture list; after a
        // name, as in "table[i]", it is a subscript.
        for (std::size_t k = 0; k < pending.size(); ++k)
          if (is_punct(pending[k], "[") && (k == 0 || pending[k - 1].kind == TokenKind::PUNCT ||
                                            is_word(pending[k - 1], "return")))
            lambda = true;
        const bool arrow = has_at_depth0(pending, "->");
        // Among a call's arguments, "run([&] {" has "]" before the brace and opens a lambda, while
        // "run({" has "(" before it and opens an initialiser.
        if (depth > 0) {
          scope = (after_paren || (prev && prev->kind == TokenKind::WORD && lambda && arrow)) && lambda
                      ? Scope::LAMBDA
                      : Scope::INIT;
        } else if (!prev || is_punct(*prev, ";") || is_punct(*prev, ":") || is_word(*prev, "else") ||
                   is_word(*prev, "do") || is_word(*prev, "try")) {
          scope = Scope::BLOCK;
        } else if (after_paren || (prev->kind == TokenKind::WORD && lambda && arrow) ||
                   is_word(*prev, "mutable")) {
          // "if (x) {" opens a block and "auto f = [&](int a) {" a lambda, though both braces
          // follow a ")".
          scope = starts_control(pending) || !lambda ? Scope::BLOCK : Scope::LAMBDA;
        }
      } else if (depth > 0) {
        // A default argument such as "v = {}" in a parameter list.
        scope = Scope::INIT;
      } else {
        // The positions matter as well as the signs: an "=" before the first "(" means an
        // initialiser, a "(" alone points to a function.
        std::size_t equals = 0, paren = 0;
        const bool has_equals = has_at_depth0(pending, "=", &equals);
        const bool has_paren = has_at_depth0(pending, "(", &paren);
        // A template's head ("template <class T>") names no class.
        std::size_t after_template = 0;
        if (!pending.empty() && is_word(pending[0], "template")) {
          int angles = 0;
          for (std::size_t k = 1; k < pending.size(); ++k) {
            if (is_punct(pending[k], "<")) ++angles;
            if (is_punct(pending[k], ">") && --angles == 0) {
              after_template = k + 1;
              break;
            }
            // A ">>" closes two lists at once, as at the end of "template <class T =
            // std::vector<int>>".
            if (is_punct(pending[k], ">>") && (angles -= 2) <= 0) {
              after_template = k + 1;
              break;
            }
          }
        }
        bool class_key = false;
        for (const char* k : {"class", "struct", "union"}) {
          std::size_t at = 0;
          // A keyword found in the template's head is looked for again behind it. In "template
          // <class T> struct Box" the head ends at 5, so "class" at 2 is refused and "struct" at 5
          // is taken.
          if (has_at_depth0(pending, k, &at) && at < after_template) {
            const std::vector<Token> rest(pending.begin() + static_cast<long>(after_template), pending.end());
            if (!has_at_depth0(rest, k, &at)) continue;
            at += after_template;
          }
          if (has_at_depth0(pending, k) && at >= after_template && (!has_equals || at < equals) &&
              (!has_paren || at < paren)) {
            class_key = true;
          }
        }
        std::size_t colon = 0;
        // In "Page::Page() : size_{0} {" the first brace follows a word after the colon and is an
        // initialiser; the second follows "}" and opens the body.
        const bool member_init = prev && prev->kind == TokenKind::WORD && has_paren &&
                                 has_at_depth0(pending, ":", &colon) && colon > paren;
        if (!pending.empty() && (is_word(pending[0], "namespace") ||
                                 (is_word(pending[0], "extern") && pending.size() == 2 &&
                                  pending[1].kind == TokenKind::STRING)) && !has_equals) {
          scope = Scope::NAMESPACE;
        } else if (has_at_depth0(pending, "enum")) {
          // Tested before class_key, because "enum class" holds the word "class". As INIT the
          // whole enumeration stays one statement, which read_constants needs to count its
          // enumerators.
          scope = Scope::INIT;
        } else if (class_key) {
          scope = Scope::CLASS;
        } else if (has_equals && (!has_paren || equals < paren)) {
          scope = Scope::INIT;
        } else if (has_paren && !member_init) {
          scope = Scope::FUNCTION;
        }
      }
      Frame frame{scope, {}, 0, 0};
      if (scope == Scope::INIT) {
        // The raised depth and the frame belong together: the matching "}" takes both back.
        ++depth;
        pending.push_back(t);
        frames.push_back(frame);
        continue;
      }
      if (scope == Scope::FUNCTION) {
        FunctionBody body;
        body.name = function_head_name(pending, &body.qualified, &body.line);
        body.head = pending;
        // An index stays valid when the vector grows and moves its elements; a pointer would not.
        const std::size_t index = file->functions.size();
        file->functions.push_back(body);
        frame.function = index;
        frames.push_back(frame);
        // The head is a statement of the function (its parameters' defaults among it).
        Statement head;
        head.place = body.name;
        head.in_function = false;
        head.line = pending.empty() ? t.line : pending.front().line;
        head.tokens = pending;
        file->statements.push_back(head);
        pending.clear();
        depth = 0;
        // Set after the head has been stored, so [first, end) covers the body alone.
        file->functions[index].first = file->statements.size();
        continue;
      }
      if (scope == Scope::LAMBDA) {
        // The enclosing statement waits in the frame while the body's statements are read from
        // depth 0. "run([&] { go(); });" therefore gives "go();" first and then "run([&] {});".
        frame.saved = std::move(pending);
        frame.saved.push_back(t);
        frame.saved_depth = depth;
        pending.clear();
        depth = 0;
        frames.push_back(std::move(frame));
        continue;
      }
      // The text before the brace, such as "if (x)" or "struct Page", becomes a statement of its
      // own. It is stored before the frame is pushed, so it belongs to the scope around it.
      emit();
      frames.push_back(frame);
      continue;
    }
    if (is_punct(t, "}")) {
      // A "}" without an open brace ends the statement and leaves the bottom frame in place.
      if (frames.size() <= 1) {
        emit();
        continue;
      }
      Frame frame = std::move(frames.back());
      if (frame.scope == Scope::INIT) {
        frames.pop_back();
        depth = std::max(0, depth - 1);
        pending.push_back(t);
        continue;
      }
      // Stored before the frame is popped, so a last statement without ";" still gets this scope's
      // place and falls inside the function's range.
      emit();
      frames.pop_back();
      if (frame.scope == Scope::FUNCTION) file->functions[frame.function].end = file->statements.size();
      if (frame.scope == Scope::LAMBDA) {
        // Takes up the waiting statement where it stopped, at the bracket depth it had.
        pending = std::move(frame.saved);
        pending.push_back(t);
        depth = frame.saved_depth;
      }
      continue;
    }
    pending.push_back(std::move(t));
  }
  // Tokens left at the end of the file still form a statement.
  emit();
  // A function whose brace never closed still has end 0, below its first, and is given all
  // statements up to the file's end. An empty body has end equal to first and is left alone.
  for (FunctionBody& f : file->functions)
    if (f.end < f.first) f.end = file->statements.size();
}

// using-declarations, namespace and type aliases, and using-directives of a file.
void read_aliases(SourceFile* file) {
  for (const Statement& s : file->statements) {
    const std::vector<Token>& t = s.tokens;
    if (t.size() < 3) continue;
    // Joins words and "::" from k up to the first other token, so template arguments are cut off:
    // "std::map<int, int>" gives "std::map".
    auto qualified_from = [&](std::size_t k) {
      std::string name;
      for (; k < t.size(); ++k) {
        if (t[k].kind == TokenKind::WORD && (t[k].text == "typename" || t[k].text == "const")) continue;
        if (t[k].kind == TokenKind::WORD || is_punct(t[k], "::"))
          name += t[k].text;
        else
          break;
      }
      if (name.rfind("::", 0) == 0) name.erase(0, 2);
      return name;
    };
    if (is_word(t[0], "namespace") && t.size() >= 4 && is_punct(t[2], "=")) {
      // "namespace fs = std::filesystem;" stores fs as std::filesystem.
      file->aliases[t[1].text] = qualified_from(3);
    } else if (is_word(t[0], "using") && is_word(t[1], "namespace")) {
      file->used_namespaces.push_back(qualified_from(2));
    } else if (is_word(t[0], "using") && t.size() >= 4 && is_punct(t[2], "=")) {
      const std::string target = qualified_from(3);
      if (!target.empty()) file->aliases[t[1].text] = target;
    } else if (is_word(t[0], "using")) {
      // "using std::string;" stores string as std::string; a target without "::" would name only
      // itself and is passed over.
      const std::string target = qualified_from(1);
      const std::size_t last = target.rfind("::");
      if (last != std::string::npos) file->aliases[target.substr(last + 2)] = target;
    } else if (is_word(t[0], "typedef")) {
      const std::string target = qualified_from(1);
      std::size_t k = t.size() - 1;
      if (is_punct(t[k], ";") && k > 0) --k;
      if (t[k].kind == TokenKind::WORD && !target.empty() && target != t[k].text)
        file->aliases[t[k].text] = target;
    }
  }
}

// NAME = integer constants of a statement (constexpr, const, enumerators) and object macros.
void read_constants(const SourceFile& file, TreeTables* tables) {
  // Macros come first, so the statements after them can use their values in the same round.
  for (const MacroDefinition& m : file.macros) {
    if (m.function_like || m.body.empty()) continue;
    const std::optional<long long> v = evaluate_integer(*tables, m.body, 0, m.body.size());
    if (v) tables->constants[m.name] = *v;
  }
  for (const Statement& s : file.statements) {
    const std::vector<Token>& t = s.tokens;
    const bool is_enum = !t.empty() && (is_word(t[0], "enum") || (t.size() > 1 && is_word(t[1], "enum")));
    // Follows the language's rule: "enum { A, B = 5, C }" gives 0, 5 and 6.
    long long next_enumerator = 0;
    for (std::size_t k = 1; k + 1 < t.size(); ++k) {
      if (t[k].kind != TokenKind::WORD) continue;
      const bool starts = is_punct(t[k - 1], "{") || is_punct(t[k - 1], ",");
      if (is_punct(t[k + 1], "=")) {
        // Outside an enumeration a type must stand before the name with at least one more token
        // before it: "const int LIMIT = 5" is taken, while the assignment "a.x = 5" is not.
        if (!is_enum && !(k >= 2 && (t[k - 1].kind == TokenKind::WORD || is_punct(t[k - 1], ">")))) continue;
        std::size_t end = k + 2;
        int depth = 0;
        // The value ends at the first ";", "," or "}" outside parentheses, so a comma within a
        // call does not cut it short.
        while (end < t.size()) {
          if (is_punct(t[end], "(")) ++depth;
          if (is_punct(t[end], ")")) --depth;
          if (depth == 0 && (is_punct(t[end], ";") || is_punct(t[end], ",") || is_punct(t[end], "}"))) break;
          ++end;
        }
        const std::optional<long long> v = evaluate_integer(*tables, t, k + 2, end);
        if (v) {
          // Constants are stored under their bare names, so a later one of the same name replaces
          // the value.
          tables->constants[t[k].text] = *v;
          next_enumerator = *v + 1;
        }
      } else if (is_enum && starts && (is_punct(t[k + 1], ",") || is_punct(t[k + 1], "}"))) {
        tables->constants[t[k].text] = next_enumerator++;
      }
    }
  }
}

// Binary mode keeps each '\r', which match_at trims later. A file that cannot be opened gives an
// empty text.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first pass: tokens, directives and lines; statements come once the macros are known.
std::shared_ptr<SourceFile> read_file_tokens(const std::string& path, const std::string& text) {
  auto file = std::make_shared<SourceFile>();
  file->path = path;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      file->lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // Stores what follows the last '\n', so a last line without a line end is kept too.
  file->lines.push_back(line);
  file->tokens = read_directives(tokenize_source(text), file.get());
  return file;
}

// tables.macros must already hold the macros of all headers. Aliases are read last because they
// are found in the finished statements.
void read_file_statements(const TreeTables& tables, SourceFile* file) {
  std::map<std::string, MacroDefinition> own;
  // Of several definitions of one name in the file, the last is used throughout.
  for (const MacroDefinition& m : file->macros) own[m.name] = m;
  const MacroTables macros{tables.macros, own};
  std::vector<Token> expanded;
  expanded.reserve(file->tokens.size());
  std::vector<std::string> active;
  expand_macros(macros, file->tokens, 0, file->tokens.size(), &active, &expanded, 0);
  // The tokens are released once expanded, so a finished file has none and later checks must read
  // its statements.
  file->tokens.clear();
  file->tokens.shrink_to_fit();
  read_statements(expanded, file);
  read_aliases(file);
}

std::string folder_of(const std::string& path) { return path.substr(0, path.find('/')); }

void add_file_tables(const SourceFile& file, TreeTables* tables) {
  const bool header = file.path.size() > 2 && file.path.compare(file.path.size() - 2, 2, ".h") == 0;
  if (header) {
    for (const auto& [name, target] : file.aliases) tables->aliases[name] = target;
    // The functions a header declares are seen by every includer.
    for (const Statement& s : file.statements) {
      std::size_t open = 0;
      // The word before the "(" must be the name the statement declares, which leaves out
      // variables whose initialiser merely calls something.
      if (s.in_function || !has_at_depth0(s.tokens, "(", &open) || open == 0) continue;
      if (s.tokens[open - 1].kind == TokenKind::WORD && s.tokens[open - 1].text == s.place)
        tables->defined_functions.insert(s.place);
    }
  }
  for (const FunctionBody& f : file.functions) {
    // A .cpp file's functions are not entered here, since other files do not see them; their
    // folders are recorded below either way.
    if (header) tables->defined_functions.insert(f.name);
    tables->function_folders[f.name].insert(folder_of(file.path));
  }
}

}  // namespace

// Works in passes over all files: tokens and header macros, then statements, then tables, then
// constants. Each pass needs the one before it finished for the whole tree, because a file may use
// a macro from a header whose path sorts after its own.
SourceTree read_source_tree(const std::string& root, const std::vector<std::string>& folders,
                            const std::map<std::string, std::string>& replaced) {
  namespace fs = std::filesystem;
  SourceTree tree;
  tree.root = root;
  // The map's order makes tree.files sorted by path, and its keys let a replaced text take the
  // place of the one on disc.
  std::map<std::string, std::string> texts;
  for (const std::string& folder : folders) {
    const fs::path top = fs::path(root) / folder;
    // A folder that does not exist is passed over, since the iterator would throw on it.
    if (!fs::is_directory(top)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      const std::string path = fs::relative(entry.path(), root).generic_string();
      texts[path] = read_text(entry.path().string());
    }
  }
  // Comes after the reading from disc, so the given text wins.
  for (const auto& [path, text] : replaced) texts[path] = text;
  std::vector<std::shared_ptr<SourceFile>> files;
  for (const auto& [path, text] : texts) {
    files.push_back(read_file_tokens(path, text));
    // Macros of headers reach their includers; a .cpp file's stay its own.
    if (path.size() > 2 && path.compare(path.size() - 2, 2, ".h") == 0)
      for (const MacroDefinition& m : files.back()->macros)
        if (m.body.size() || m.function_like) tree.tables.macros[m.name] = m;
  }
  for (const auto& file : files) read_file_statements(tree.tables, file.get());
  for (const auto& file : files) add_file_tables(*file, &tree.tables);
  // Constants may be made of others: a few rounds reach those written before their parts.
  for (int round = 0; round < 3; ++round)
    for (const auto& file : files) read_constants(*file, &tree.tables);
  // The pointers become pointers to const here, and the files are not changed any more.
  for (auto& file : files) tree.files.push_back(file);
  return tree;
}

// Copying the tree copies its tables and its pointers, not the files, so the given tree stays
// unchanged and the cost is mainly that of one file.
SourceTree replace_source_file(const SourceTree& tree, const std::string& path,
                               const std::string& text) {
  SourceTree copy = tree;
  std::shared_ptr<SourceFile> file = read_file_tokens(path, text);
  if (path.size() > 2 && path.compare(path.size() - 2, 2, ".h") == 0)
    for (const MacroDefinition& m : file->macros) copy.tables.macros[m.name] = m;
  // The new macros must be in the copied tables before this call. Tables are only added to:
  // entries made from the old text stay unless the new text sets them again.
  read_file_statements(copy.tables, file.get());
  add_file_tables(*file, &copy.tables);
  // The second round reaches constants written before the ones they are made of.
  for (int round = 0; round < 2; ++round) read_constants(*file, &copy.tables);
  bool found = false;
  for (auto& f : copy.files)
    if (f->path == path) {
      f = file;
      found = true;
    }
  // A replaced file keeps its slot; an added one needs the sort, because the list is kept in path
  // order.
  if (!found) {
    copy.files.push_back(file);
    std::sort(copy.files.begin(), copy.files.end(),
              [](const auto& a, const auto& b) { return a->path < b->path; });
  }
  return copy;
}

// The static is filled on the first call, once even with several threads, and the reference stays
// valid until the process ends.
const SourceTree& program_tree() {
  static const SourceTree tree =
      read_source_tree(BRENVIK_SOURCE_DIR, list_source_folders(BRENVIK_SOURCE_DIR));
  return tree;
}
