/*
 * Runs the verbina-data command line: it reads the arguments, calls the one function that does the
 * command's work, and turns the outcome into an exit status. RunTool finds the command in the
 * Commands table, Parse checks the arguments against that command's row, and Run picks the
 * function to call. The table drives both the help and the options that Parse accepts, while Run
 * goes by the command's name. Usage errors end in RunTool before any folder is touched; failures
 * of the work itself are caught there too and printed after the command's name.
 */
#include "data_tool/cli.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string_view>

#include "data_tool/commands.h"
#include "data_tool/export.h"
#include "folder/folder.h"
#include "folder/init.h"
#include "store/language.h"

namespace verbina::data {

namespace {

// Written by hand, not made from Commands, so a new command or option has to be added here as
// well.
constexpr std::string_view Overview =
    "Usage: verbina-data COMMAND [OPTIONS] [ARGUMENT]\n"
    "\n"
    "Keeps a Verbina dictionary folder: the eleven data files hol.ned ... ang.grm.\n"
    "\n"
    "Commands:\n"
    "  import [-d DIR] [--fix] [--strict] SOURCES\n"
    "                                    read the tables in SOURCES into the files of DIR\n"
    "  export [-d DIR] [--format tsv|stardict|dictd] [--lang L ...] [--force] OUT\n"
    "                                    write the tables or dictionaries of DIR's files into OUT\n"
    "  check [-d DIR] [--json]           report every problem of DIR's files\n"
    "  repair [-d DIR]                   rebuild the indexes from the word files\n"
    "  lookup [-d DIR] [--json] [--lang h|n|s|a] WORD\n"
    "                                    print the entries that hold WORD\n"
    "  init [-d DIR]                     copy the shipped data files that DIR lacks\n"
    "  update [-d DIR] [--from FOLDER] [--dry-run]\n"
    "                                    bring a newer shipped dictionary into DIR, keeping your words\n"
    "  merge [-d DIR] [--dry-run] SOURCE add the records of SOURCE that DIR lacks\n"
    "\n"
    "DIR is the dictionary folder, by default the one verbina opens: $VERBINA_DIR when set,\n"
    "else ${XDG_DATA_HOME:-$HOME/.local/share}/verbina.\n"
    "import, repair, init, update and merge are refused while another program writes to DIR (the\n"
    "dictionary or another of them); they first finish or undo a change that a stopped run left\n"
    "unfinished.\n"
    "Exit status: 0 ok, 1 problems found or nothing found, 2 a usage error or DIR in use.\n"
    "'verbina-data COMMAND --help' tells more about a command.\n";

// PrintHelp puts this after the options of each command, since Parse takes the folder and help
// options for all of them.
constexpr std::string_view FolderOption =
    "  -d DIR, --dir DIR   the dictionary folder (default $VERBINA_DIR, else\n"
    "                      ${XDG_DATA_HOME:-$HOME/.local/share}/verbina)\n"
    "  -h, --help          this text\n";

// One row of the Commands table. The flags say which options Parse takes for the command; an
// option whose flag is false is reported as unknown, even when another command has it.
struct Command {
  // What the user types, and what Run compares to choose the work.
  std::string_view name;
  // For a command with an argument, the argument's name must come last, after a blank: Parse cuts
  // it out for its "missing" message.
  std::string_view usage;  // after the command name
  std::string_view text;
  // Ends with a line break unless empty, because FolderOption follows directly.
  std::string_view options;  // besides -d and --help
  bool fix, json, lang, strict;
  // The exact number: Parse refuses fewer and more, so Run may index the arguments without a
  // check.
  int arguments;         // positional arguments
  // These last three have defaults, so a row that needs none of them can stop after the number of
  // arguments.
  bool exports = false;  // --format and --force
  bool dryRun = false;   // --dry-run
  bool from = false;     // --from FOLDER
};

// The values at the end of a row are, in order: fix, json, lang, strict, arguments, exports,
// dryRun, from. So "false, true, true, false, 1" for lookup means --json, --lang and one argument.
// Some texts break a string right after an escape such as \x9F: a following "e" is a hex digit too
// and would be read as part of the escape. A new row also needs its own branch in Run, or it ends
// up running init there.
constexpr Command Commands[] = {
    {"import", "[-d DIR] [--fix] [--strict] SOURCES",
     "Reads SOURCES/entries.tsv (dutch, german, slovak, english and an optional topic column),\n"
     "verbs-nl.tsv (infinitive, past_singular, past_plural, past_participle), verbs-de.tsv\n"
     "(infinitive, present_2sg, past, past_participle) and verbs-en.tsv (infinitive, past,\n"
     "past_participle): UTF-8, tab-separated, with a header row. They become the eleven data files\n"
     "of DIR, the indexes sorted as the program sorts them. Slovak letters with diacritics are\n"
     "stored as their plain letters. A character that code page 437 lacks, a word longer than its\n"
     "field, a control code, a missing or empty column and an extra column are refused with their\n"
     "file, line and column. A repeated row is imported, as the program allows an entry twice, and\n"
     "named. A cell in double quotes (\"\" inside for one) is the word as stored: blanks at its\n"
     "start, an empty word (\"\"), Slovak letters with diacritics kept; export writes such cells\n"
     "where they are needed. Nothing in DIR changes unless the whole import succeeds.\n",
     "  --fix               transliterate, cut, fill with \"\xE2\x94\x80\" or drop instead, listing each "
     "change\n"
     "  --strict            refuse a repeated row too\n",
     true, false, false, true, 1},
    {"export", "[-d DIR] [--format tsv|stardict|dictd] [--lang h|n|s|a ...] [--force] OUT",
     "Writes the words and verbs of DIR's files as OUT/entries.tsv, verbs-nl.tsv, verbs-de.tsv and\n"
     "verbs-en.tsv, the tables that import reads: importing them gives the same files again. A\n"
     "byte that no table can carry (a zero byte, a control code) is named; the status is then 1.\n"
     "\n"
     "With --format stardict or dictd it writes one dictionary per language instead, verbina-nl,\n"
     "verbina-de, verbina-sk and verbina-en: StarDict's NAME.ifo, .idx, .syn and .dict, or dictd's\n"
     "NAME.index and NAME.dict (made with dictfmt, Debian package dictfmt). Each headword is a word\n"
     "of that language without its marks (\"huis\" for \"huis -n-\", \"opbellen\" for \"op/bellen\"),\n"
     "each written form of \"kauwgom, kauwgum\" leads to it, and so does a word typed with plain\n"
     "letters (\"strasse\" for \"Stra\xC3\x9F"
     "e\"). Its article shows the entry in the other three languages;\n"
     "entries with the same headword share one. DIR must pass check. OUT may hold only these files\n"
     "unless --force is given; nothing else in it is ever deleted.\n",
     "  --format F          tsv (the default), stardict or dictd\n"
     "  --lang L            only the dictionary of one language (h Dutch, n German, s Slovak,\n"
     "                      a English); may be given more than once\n"
     "  --force             write the dictionaries into a folder that holds other files\n",
     false, false, true, false, 1, true},
    {"check", "[-d DIR] [--json]",
     "Checks DIR's files: the word and index files hold the same number of whole records, each\n"
     "index holds every record number once in a well-formed number field with that record's word,\n"
     "sorted as the program sorts, and the verb files hold whole records; no file holds more\n"
     "records than a dictionary can (9999), and no word or verb holds a zero byte or a control\n"
     "code, which no table can carry; the base (verbina.base), when there is one, is whole. Names\n"
     "every problem with its file and record; changes nothing. Notes at the end when the shipped\n"
     "dictionary is newer than the one the folder was seeded or updated from.\n",
     "  --json              one JSON object per problem and line\n", false, true, false, false, 0},
    {"repair", "[-d DIR]",
     "Rebuilds the four indexes from the word files, which are the truth: after a sort that was\n"
     "stopped part way or a hand edit. A cut-off record at the end of a word file is kept, padded\n"
     "with blanks, one at the end of a verb file is dropped, and a word file shorter than the\n"
     "others is filled with \"\xE2\x94\x80\". Each file it changes is kept as NAME.bak beside it, or\n"
     "as NAME.2.bak, NAME.3.bak ... when an older backup is there: no backup is overwritten.\n",
     "", false, false, false, false, 0},
    {"lookup", "[-d DIR] [--json] [--lang h|n|s|a] WORD",
     "Prints the entries whose word in any language, or in the one given, is WORD or begins with\n"
     "it, ignoring case and diacritics (\"strasse\" finds \"Stra\xC3\x9F"
     "e\") and the word marks (\"huis\" finds\n"
     "\"huis -n-\", \"opbellen\" finds \"op/bellen\", \"kauwgum\" finds \"kauwgom, kauwgum\"). Exact\n"
     "matches come first. The result is a table of the four languages.\n"
     "When nothing matches, it says so (exit status 1) and suggests on stderr up to five near words\n"
     "of the language (of all four without --lang), as written, nearest first (\"hiuse\": \"did you\n"
     "mean: house, ...\"). A near word is at most two changes away, ignoring what lookup ignores: a\n"
     "letter left out, added or changed, or two neighbours swapped; only one for a WORD of three or\n"
     "four letters, none for a shorter one. Of equally near words, those sharing more first letters\n"
     "with WORD come first, then in alphabetical order.\n",
     "  --json              one JSON object per entry and line; when nothing matches, one line\n"
     "                      {\"match\":\"none\",\"suggestions\":[\"house\", ...]} (perhaps [])\n"
     "  --lang L            only the words of one language: h Dutch, n German, s Slovak, a English\n",
     false, true, true, false, 1},
    {"init", "[-d DIR]",
     "Copies the data files shipped with Verbina into DIR (created when missing), each only when DIR\n"
     "lacks it; an empty file counts as lacking. The word and index files are copied only when DIR\n"
     "lacks all eight of them, or when each of them that DIR holds is the shipped one byte for byte\n"
     "(a copy stopped part way), so that no dictionary is mixed from two. Never overwrites a file\n"
     "that holds anything. With them it records in verbina.base what it copied and the shipped\n"
     "version, unless DIR has a base already. The files are put in place together: an init that\n"
     "is stopped leaves none of them, or all once the next writer has run. The shipped files are\n"
     "looked for in share/verbina beside the tool (a build tree) and in the data folder of its\n"
     "install prefix.\n",
     "", false, false, false, false, 0},
    {"update", "[-d DIR] [--from FOLDER] [--dry-run]",
     "Brings a newer shipped dictionary into DIR and keeps your own words. The shipped dictionary is\n"
     "the one init copies from, or FOLDER. DIR's verbina.base holds a hash of each record that the\n"
     "shipped dictionary put in DIR (at init or the last update): record N of a table is yours when\n"
     "it differs from the base's record N (you overwrote it) or comes after the base's records (you\n"
     "added it). In each table (the entries, the Dutch, German and English verbs) the base's records\n"
     "are matched with the shipped ones: equal ones in order, then equal ones moved. Between two\n"
     "matches an old record and a new one are one record changed: one for one when there are as many\n"
     "old as new, else each old one with the first new one that has two of its words (yours where you\n"
     "overwrote it) in the same places; an old one left was removed, a new one left is added. Then:\n"
     "  a record you left alone takes the new shipped words, or goes when it was removed;\n"
     "  a record you overwrote keeps your words; when the shipped one changed too, or was removed,\n"
     "    both versions are listed as a conflict (a removed one is kept among your own);\n"
     "  a record you added is kept; a new shipped record is added, unless it is one of yours.\n"
     "Without a base (a folder seeded by an earlier version, or a table marked \"-\" in it), a record\n"
     "equal to a shipped one counts as shipped and every other as yours; a shipped record that DIR\n"
     "lacks is added, except when one of yours has its Dutch and English words (verbs: its\n"
     "infinitive): then yours is kept in its place and both are listed as a conflict.\n"
     "The shipped records come first, in the shipped order, then yours; the new base records the\n"
     "shipped dictionary and its version. It prints per table the records added, changed, removed,\n"
     "kept and conflicting, then each conflict with both versions. Each file that changes is kept\n"
     "as NAME.bak (NAME.N.bak when an older backup is there) and all are switched together. Nothing\n"
     "changes when a file would hold more than 9999 records (those that do not fit are listed; the\n"
     "status is then 1), when DIR's word files disagree, when its verbina.base is damaged (remove\n"
     "it to update as a folder without a base), or when the shipped dictionary's version is older\n"
     "than the one DIR was seeded or last updated from.\n",
     "  --from FOLDER       the shipped dictionary to bring in: a folder of the eleven data files,\n"
     "                      with slo.utf and verbina.version (its version) where it has them\n"
     "  --dry-run           say what would change, and write nothing\n",
     false, false, false, false, 0, false, true, true},
    {"merge", "[-d DIR] [--dry-run] SOURCE",
     "Adds to DIR the records of SOURCE that DIR lacks. SOURCE is a dictionary folder (it holds\n"
     "hol.ned) or a folder of the tables that import reads. Each record of SOURCE's tables (the\n"
     "entries, the Dutch, German and English verbs) is appended after DIR's, in SOURCE's order and\n"
     "once, unless DIR holds one with the same words (entries: the four words; verbs: every form).\n"
     "One that has the Dutch and English words (verbs: the infinitive) of a record of DIR and other\n"
     "words elsewhere is listed beside DIR's as a possible correction, and not added. DIR's records\n"
     "and its verbina.base stay as they are. It prints per table the records added and those already\n"
     "there, then each possible correction. Each file that changes is kept as NAME.bak (NAME.N.bak\n"
     "when an older backup is there) and all are switched together. Nothing changes when a file\n"
     "would hold more than 9999 records (those that do not fit are listed; the status is then 1),\n"
     "when DIR's word files disagree, or when SOURCE's tables have problems (listed as import\n"
     "lists them).\n",
     "  --dry-run           say what would change, and write nothing\n", false, false, false, false, 1, false,
     true},
};

// The name must match in full and in case; null when no command has it. The pointer is into the
// constant table and stays valid.
const Command* FindCommand(std::string_view name) {
  for (const Command& command : Commands)
    if (command.name == name) return &command;
  return nullptr;
}

// Builds the help from the table row alone, so "COMMAND --help" and "help COMMAND" print the same
// text.
void PrintHelp(const Command& command, std::ostream& out) {
  out << "Usage: verbina-data " << command.name << ' ' << command.usage << "\n\n"
      << command.text << "\nOptions:\n"
      << command.options << FolderOption;
}

// What Parse found. Options that were not given keep these defaults, and it is Run that fills in
// the default folder.
struct Parsed {
  // Empty when not given, which Run takes as the default folder; a folder given as an empty text
  // is refused by Parse.
  std::optional<std::string> folder;
  bool fix = false, json = false, strict = false, help = false, force = false;
  LanguageId language{};              // the last --lang given; none (0): every language
  // In the order given. The dictionary export uses this list, lookup only the single language
  // above.
  std::vector<LanguageId> languages;  // each --lang given, once
  // Empty counts as Tsv, both in Parse and in Run.
  std::optional<ExportFormat> format;
  bool dryRun = false;
  std::optional<std::string> from;  // update's shipped folder
  std::vector<std::string> arguments;
};

// A mistake in the arguments. It is no std::exception, and RunTool catches it around Parse only:
// thrown from Run, it would be reported as a bare "failed".
class UsageError {
 public:
  explicit UsageError(std::string text) : text(std::move(text)) {}
  std::string text;
};

// The language of --lang's letter, in either case.
LanguageId LanguageGiven(std::string_view given) {
  std::string letter(given);
  // Only a single letter is lowered, so "N" is taken as "n" while a longer text reaches the lookup
  // unchanged. The cast to unsigned char is needed because tolower is undefined for negative
  // values, which a byte of a UTF-8 letter can be.
  if (letter.size() == 1) letter[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(letter[0])));
  if (const Language* language = LanguageOfLetter(letter)) return language->id;
  throw UsageError("--lang takes h (Dutch), n (German), s (Slovak) or a (English), not \"" +
                   std::string(letter) + "\"");
}

// Reads the arguments after the command name, with options and positional arguments in any order,
// and throws UsageError at the first one that does not fit. Checks that need the whole line, such
// as the number of arguments, come after the loop.
Parsed Parse(const Command& command, const std::vector<std::string>& args) {
  Parsed parsed;
  // Turned off by "--": everything after it is an argument, so a word that begins with a dash can
  // still be looked up.
  bool options = true;
  // args[0] is the command name, which RunTool has already looked up.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The value of the current option, from "--lang=n", from "-dDIR", or from the next argument.
    // In the last case it moves i on, so that the loop does not read the value again; it must
    // therefore be called once per option.
    auto value = [&](std::string_view option) -> std::string {
      // Tested before the joined form, so "-d=DIR" gives "DIR" and not "=DIR".
      if (arg.size() > option.size() && arg[option.size()] == '=') return arg.substr(option.size() + 1);
      if (option == "-d" && arg.size() > 2) return arg.substr(2);
      if (i + 1 >= args.size()) throw UsageError(std::string(option) + " needs a value");
      // The next argument is taken whatever it looks like: "-d --json" names a folder "--json".
      return args[++i];
    };
    // Tells whether arg is this option, alone or with its value attached. A long option needs "="
    // before the value, so "--language" is not "--lang"; -d takes anything after it, so "-dwords"
    // is the folder "words".
    auto is = [&arg](std::string_view option, bool takesValue) {
      if (arg == option) return true;
      // arg is longer than the option here, since equal texts have returned above and it starts
      // with the option, so the index is inside the text.
      return takesValue && arg.starts_with(option) && (arg[option.size()] == '=' || option == "-d");
    };
    // A lone "-" and an empty text count as arguments, not as options.
    if (!options || arg == "-" || !arg.starts_with("-")) {
      parsed.arguments.push_back(arg);
    } else if (arg == "--") {
      options = false;
    } else if (arg == "-h" || arg == "--help") {
      // The loop goes on, so an unknown option after --help is still an error.
      parsed.help = true;
    } else if (is("-d", true) || is("--dir", true)) {
      // value needs the option as it was spelled, because it looks for "=" right behind it.
      parsed.folder = value(arg.starts_with("--") ? "--dir" : "-d");
      // Catches "--dir=" and an empty next argument, which would otherwise pass as a folder that
      // was given.
      if (parsed.folder->empty()) throw UsageError("-d needs a folder");
    } else if (command.fix && arg == "--fix") {
      parsed.fix = true;
    } else if (command.strict && arg == "--strict") {
      parsed.strict = true;
    } else if (command.json && arg == "--json") {
      parsed.json = true;
    } else if (command.lang && is("--lang", true)) {
      parsed.language = LanguageGiven(value("--lang"));
      // A repeated --lang is kept once, so the export is not handed the same language twice.
      if (std::find(parsed.languages.begin(), parsed.languages.end(), parsed.language) ==
          parsed.languages.end())
        parsed.languages.push_back(parsed.language);
    } else if (command.exports && is("--format", true)) {
      const std::string format = value("--format");
      if (format == "tsv") {
        // Same effect as no --format at all, including the refusal of --lang and --force below.
        parsed.format = ExportFormat::Tsv;
      } else if (format == "stardict") {
        parsed.format = ExportFormat::Stardict;
      } else if (format == "dictd") {
        parsed.format = ExportFormat::Dictd;
      } else {
        throw UsageError("--format takes tsv, stardict or dictd, not \"" + format + "\"");
      }
    } else if (command.exports && arg == "--force") {
      parsed.force = true;
    } else if (command.dryRun && arg == "--dry-run") {
      parsed.dryRun = true;
    } else if (command.from && is("--from", true)) {
      parsed.from = value("--from");
      if (parsed.from->empty()) throw UsageError("--from needs a folder");
    } else {
      // Reached also by an option that exists but not for this command, such as --fix with lookup.
      throw UsageError("unknown option \"" + arg + "\"");
    }
  }
  // Before the checks below, so "lookup --help" needs no WORD.
  if (parsed.help) return parsed;
  // Checked after the loop because --format may come after --lang or --force. Only commands with
  // exports are concerned: lookup has --lang but no formats. When both options were given, the
  // message names --force.
  if (command.exports && parsed.format.value_or(ExportFormat::Tsv) == ExportFormat::Tsv &&
      (!parsed.languages.empty() || parsed.force))
    throw UsageError(std::string(parsed.force ? "--force" : "--lang") + " is for --format stardict or dictd");
  const auto wanted = static_cast<std::size_t>(command.arguments);
  if (parsed.arguments.size() < wanted) {
    const std::string_view usage = command.usage;
    // The text after the last blank of the usage: "[-d DIR] [--dry-run] SOURCE" gives "missing
    // SOURCE".
    throw UsageError("missing " + std::string(usage.substr(usage.rfind(' ') + 1)));
  }
  if (parsed.arguments.size() > wanted)
    throw UsageError("unexpected argument \"" + parsed.arguments[wanted] + "\"");
  return parsed;
}

// Calls the function of the command and returns its exit status. The cases that need no shipped
// data come first; update without --from and init go on to the search for it below.
int Run(const Command& command, const Parsed& p, std::ostream& out, std::ostream& err) {
  const std::string folder = p.folder ? *p.folder : folder::DefaultFolder();
  const std::string_view name = command.name;
  if (name == "import") return Import(folder, p.arguments[0], p.fix, p.strict, out, err);
  // The format is set whenever it differs from Tsv, so reading it through the pointer form is
  // allowed here.
  if (name == "export" && p.format.value_or(ExportFormat::Tsv) != ExportFormat::Tsv)
    return ExportDictionaries(folder, p.arguments[0], {*p.format, p.languages, p.force, ExportDate()}, out,
                              err);
  if (name == "export") return Export(folder, p.arguments[0], out, err);
  if (name == "check") {
    // Filled by the search but not used: for check, finding no shipped data is not an error at
    // this point, and the result is passed on as it is.
    std::vector<std::string> looked;
    return Check(folder, p.json, out, err, folder::FindShippedData(looked));
  }
  if (name == "repair") return Repair(folder, out, err);
  // With no --lang the language is 0, which asks for all four.
  if (name == "lookup") return Lookup(folder, p.arguments[0], p.language, p.json, out, err);
  if (name == "merge") return Merge(folder, p.arguments[0], p.dryRun, out, err);
  // With --from the folder is given, so update works even where no shipped data can be found.
  if (name == "update" && p.from) return Update(folder, *p.from, p.dryRun, out, err);
  // The places searched, kept for the message when nothing is found.
  std::vector<std::string> looked;
  const std::optional<std::string> shipped = folder::FindShippedData(looked);
  if (!shipped) {
    std::string places;
    for (const std::string& place : looked) places += (places.empty() ? "" : ", ") + place;
    // A ToolError, not a UsageError: the arguments were right, so RunTool ends with ExitProblems.
    throw ToolError("cannot find the shipped data files" +
                    (places.empty() ? std::string() : " (looked in " + places + ")"));
  }
  if (name == "update") return Update(folder, *shipped, p.dryRun, out, err);
  // Only init is left here. Any name in Commands without a branch above would arrive here as well.
  return Init(folder, *shipped, out, err);
}

}  // namespace

// args holds the arguments without the program name, the command first. Help goes to out and
// errors to err, so a caller can use the output of a command without messages mixed in. Exceptions
// from the work are turned into a message and a status here and do not reach the caller.
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Outside the try block, so that the handlers below can name the command.
  const std::string first = args.empty() ? std::string() : args[0];
  try {
    if (args.empty()) {
      err << "verbina-data: no command given ('verbina-data --help' lists the commands)\n";
      return ExitUsage;
    }
    if (first == "-h" || first == "--help" || first == "help") {
      // "help import" prints the text for import. With a name that is no command it falls through
      // to the general text, still with ExitOk.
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
    // Its own try block, so that a usage error gets the hint about the command's --help and the
    // status ExitUsage; parsed is declared before it because it is used after.
    try {
      parsed = Parse(*command, args);
    } catch (const UsageError& usage) {
      err << "verbina-data " << command->name << ": " << usage.text << " ('verbina-data " << command->name
          << " --help' shows the usage)\n";
      return ExitUsage;
    }
    // Help ends here, before Run looks for any folder.
    if (parsed.help) {
      PrintHelp(*command, out);
      return ExitOk;
    }
    return Run(*command, parsed, out, err);
  } catch (const FolderInUse& error) {
    err << "verbina-data " << first << ": " << error.what() << '\n';
    // A folder in use has the same status as a usage error, 2 in the Overview text, so a script
    // can tell it from problems found. Handlers are tried from the top, so this one has to stay
    // ahead of the broader ones.
    return ExitUsage;
  } catch (const ToolError& error) {
    err << "verbina-data " << first << ": " << error.what() << '\n';
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is a std::exception, so it must be caught before that for its plain message
    // to be used.
    err << "verbina-data " << first << ": out of memory\n";
  } catch (const std::exception& error) {
    err << "verbina-data " << first << ": " << error.what() << '\n';
  } catch (...) {
    // Something thrown that is no std::exception carries no text that could be shown.
    err << "verbina-data " << first << ": failed\n";
  }
  // Shared by every handler that does not return by itself.
  return ExitProblems;
}

}  // namespace verbina::data
