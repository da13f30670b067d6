#include "data_tool/cli.h"

#include <cctype>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string_view>

#include "data_tool/commands.h"
#include "data_tool/folder.h"

namespace verbina::data {

namespace {

constexpr std::string_view Overview =
    "Usage: verbina-data COMMAND [OPTIONS] [ARGUMENT]\n"
    "\n"
    "Keeps a Verbina dictionary folder: the eleven data files hol.ned ... ang.grm.\n"
    "\n"
    "Commands:\n"
    "  import [-d DIR] [--fix] SOURCES   read the tables in SOURCES into the files of DIR\n"
    "  export [-d DIR] OUT               write the tables of DIR's files into OUT\n"
    "  check [-d DIR] [--json]           report every problem of DIR's files\n"
    "  repair [-d DIR]                   rebuild the indexes from the word files\n"
    "  lookup [-d DIR] [--json] [--lang h|n|s|a] WORD\n"
    "                                    print the entries that hold WORD\n"
    "  init [-d DIR]                     copy the shipped data files that DIR lacks\n"
    "\n"
    "DIR is the dictionary folder, by default ${XDG_DATA_HOME:-$HOME/.local/share}/verbina,\n"
    "the folder of the run command.\n"
    "import, repair and init are refused while another program writes to DIR (the dictionary\n"
    "or another of them); they first finish or undo a change that a stopped run left unfinished.\n"
    "Exit status: 0 ok, 1 problems found or nothing found, 2 a usage error or DIR in use.\n"
    "'verbina-data COMMAND --help' tells more about a command.\n";

constexpr std::string_view FolderOption =
    "  -d DIR, --dir DIR   the dictionary folder (default ${XDG_DATA_HOME:-$HOME/.local/share}/verbina)\n"
    "  -h, --help          this text\n";

struct Command {
  std::string_view name;
  std::string_view usage;  // after the command name
  std::string_view text;
  std::string_view options;  // besides -d and --help
  bool fix, json, lang;
  int arguments;  // positional arguments
};

constexpr Command Commands[] = {
    {"import", "[-d DIR] [--fix] SOURCES",
     "Reads SOURCES/entries.tsv (dutch, german, slovak, english and an optional topic column),\n"
     "verbs-nl.tsv (infinitive, past_singular, past_plural, past_participle), verbs-de.tsv\n"
     "(infinitive, present_2sg, past, past_participle) and verbs-en.tsv (infinitive, past,\n"
     "past_participle): UTF-8, tab-separated, with a header row. They become the eleven data files\n"
     "of DIR, the indexes sorted as the program sorts them. Slovak letters with diacritics are\n"
     "stored as their plain letters. A character that code page 437 lacks, a word longer than its\n"
     "field, a missing or empty column, an extra column and a repeated row are refused with their\n"
     "file, line and column. Nothing in DIR changes unless the whole import succeeds.\n",
     "  --fix               transliterate, cut, fill with \"\xE2\x94\x80\" or drop instead, listing each "
     "change\n",
     true, false, false, 1},
    {"export", "[-d DIR] OUT",
     "Writes the words and verbs of DIR's files as OUT/entries.tsv, verbs-nl.tsv, verbs-de.tsv and\n"
     "verbs-en.tsv, the tables that import reads: importing them gives the same files again.\n",
     "", false, false, false, 1},
    {"check", "[-d DIR] [--json]",
     "Checks DIR's files: the word and index files hold the same number of whole records, each\n"
     "index holds every record number once in a well-formed number field with that record's word,\n"
     "sorted as the program sorts and equal words in record order, and the verb files hold whole\n"
     "records. Names every problem with its file and record; changes nothing.\n",
     "  --json              one JSON object per problem and line\n", false, true, false, 0},
    {"repair", "[-d DIR]",
     "Rebuilds the four indexes from the word files, which are the truth: after a sort that was\n"
     "stopped part way or a hand edit. A cut-off record at the end of a word or verb file is\n"
     "dropped, and a word file shorter than the others is filled with \"\xE2\x94\x80\". Each file it "
     "changes\n"
     "is kept as NAME.bak beside it, or as NAME.2.bak, NAME.3.bak ... when an older backup is there:\n"
     "no backup is overwritten.\n",
     "", false, false, false, 0},
    {"lookup", "[-d DIR] [--json] [--lang h|n|s|a] WORD",
     "Prints the entries whose word in any language, or in the one given, is WORD or begins with\n"
     "it, ignoring case and diacritics (\"strasse\" finds \"Stra\xC3\x9F"
     "e\") and the word marks (\"huis\" finds\n"
     "\"huis -n-\", \"opbellen\" finds \"op/bellen\", \"kado\" finds \"cadeau, kado\"). Exact matches\n"
     "come first. The result is a table of the four languages.\n",
     "  --json              one JSON object per entry and line\n"
     "  --lang L            only the words of one language: h Dutch, n German, s Slovak, a English\n",
     false, true, true, 1},
    {"init", "[-d DIR]",
     "Copies the data files shipped with Verbina into DIR (created when missing), each only when DIR\n"
     "lacks it; an empty file counts as lacking. The word and index files are copied only when DIR\n"
     "lacks all eight of them, so that no dictionary is mixed from two. Never overwrites a file\n"
     "that holds anything. The shipped files are looked for in share/verbina beside the tool (a\n"
     "build tree) and in the data folder of its install prefix.\n",
     "", false, false, false, 0},
};

const Command* FindCommand(std::string_view name) {
  for (const Command& command : Commands)
    if (command.name == name) return &command;
  return nullptr;
}

void PrintHelp(const Command& command, std::ostream& out) {
  out << "Usage: verbina-data " << command.name << ' ' << command.usage << "\n\n"
      << command.text << "\nOptions:\n"
      << command.options << FolderOption;
}

struct Parsed {
  std::optional<std::string> folder;
  bool fix = false, json = false, help = false;
  int language = 0;
  std::vector<std::string> arguments;
};

class UsageError {
 public:
  explicit UsageError(std::string text) : text(std::move(text)) {}
  std::string text;
};

int LanguageOf(std::string_view given) {
  std::string letter(given);
  if (letter.size() == 1) letter[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(letter[0])));
  if (letter == "h") return 1;
  if (letter == "n") return 2;
  if (letter == "s") return 3;
  if (letter == "a") return 4;
  throw UsageError("--lang takes h (Dutch), n (German), s (Slovak) or a (English), not \"" +
                   std::string(letter) + "\"");
}

Parsed Parse(const Command& command, const std::vector<std::string>& args) {
  Parsed parsed;
  bool options = true;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string_view option) -> std::string {
      if (arg.size() > option.size() && arg[option.size()] == '=') return arg.substr(option.size() + 1);
      if (option == "-d" && arg.size() > 2) return arg.substr(2);
      if (i + 1 >= args.size()) throw UsageError(std::string(option) + " needs a value");
      return args[++i];
    };
    auto is = [&arg](std::string_view option, bool takesValue) {
      if (arg == option) return true;
      return takesValue && arg.starts_with(option) && (arg[option.size()] == '=' || option == "-d");
    };
    if (!options || arg == "-" || !arg.starts_with("-")) {
      parsed.arguments.push_back(arg);
    } else if (arg == "--") {
      options = false;
    } else if (arg == "-h" || arg == "--help") {
      parsed.help = true;
    } else if (is("-d", true) || is("--dir", true)) {
      parsed.folder = value(arg.starts_with("--") ? "--dir" : "-d");
      if (parsed.folder->empty()) throw UsageError("-d needs a folder");
    } else if (command.fix && arg == "--fix") {
      parsed.fix = true;
    } else if (command.json && arg == "--json") {
      parsed.json = true;
    } else if (command.lang && is("--lang", true)) {
      parsed.language = LanguageOf(value("--lang"));
    } else {
      throw UsageError("unknown option \"" + arg + "\"");
    }
  }
  if (parsed.help) return parsed;
  const auto wanted = static_cast<std::size_t>(command.arguments);
  if (parsed.arguments.size() < wanted) {
    const std::string_view usage = command.usage;
    throw UsageError("missing " + std::string(usage.substr(usage.rfind(' ') + 1)));
  }
  if (parsed.arguments.size() > wanted)
    throw UsageError("unexpected argument \"" + parsed.arguments[wanted] + "\"");
  return parsed;
}

int Run(const Command& command, const Parsed& p, std::ostream& out, std::ostream& err) {
  const std::string folder = p.folder ? *p.folder : DefaultFolder();
  const std::string_view name = command.name;
  if (name == "import") return Import(folder, p.arguments[0], p.fix, out, err);
  if (name == "export") return Export(folder, p.arguments[0], out, err);
  if (name == "check") return Check(folder, p.json, out, err);
  if (name == "repair") return Repair(folder, out, err);
  if (name == "lookup") return Lookup(folder, p.arguments[0], p.language, p.json, out, err);
  std::vector<std::string> looked;
  const std::optional<std::string> shipped = FindShippedData(looked);
  if (!shipped) {
    std::string places;
    for (const std::string& place : looked) places += (places.empty() ? "" : ", ") + place;
    throw ToolError("cannot find the shipped data files" +
                    (places.empty() ? std::string() : " (looked in " + places + ")"));
  }
  return Init(folder, *shipped, out, err);
}

}  // namespace

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::string first = args.empty() ? std::string() : args[0];
  try {
    if (args.empty()) {
      err << "verbina-data: no command given ('verbina-data --help' lists the commands)\n";
      return ExitUsage;
    }
    if (first == "-h" || first == "--help" || first == "help") {
      if (first == "help" && args.size() > 1) {
        if (const Command* command = FindCommand(args[1])) {
          PrintHelp(*command, out);
          return ExitOk;
        }
      }
      out << Overview;
      return ExitOk;
    }
    const Command* command = FindCommand(first);
    if (command == nullptr) {
      err << "verbina-data: unknown command \"" << first << "\" ('verbina-data --help' lists the commands)\n";
      return ExitUsage;
    }
    Parsed parsed;
    try {
      parsed = Parse(*command, args);
    } catch (const UsageError& usage) {
      err << "verbina-data " << command->name << ": " << usage.text << " ('verbina-data " << command->name
          << " --help' shows the usage)\n";
      return ExitUsage;
    }
    if (parsed.help) {
      PrintHelp(*command, out);
      return ExitOk;
    }
    return Run(*command, parsed, out, err);
  } catch (const FolderInUse& error) {
    err << "verbina-data " << first << ": " << error.what() << '\n';
    return ExitUsage;
  } catch (const ToolError& error) {
    err << "verbina-data " << first << ": " << error.what() << '\n';
  } catch (const std::bad_alloc&) {
    err << "verbina-data " << first << ": out of memory\n";
  } catch (const std::exception& error) {
    err << "verbina-data " << first << ": " << error.what() << '\n';
  } catch (...) {
    err << "verbina-data " << first << ": failed\n";
  }
  return ExitProblems;
}

}  // namespace verbina::data
