/*
 * Builds small dictionary folders for tests out of lines of text. WriteSources puts the lines into
 * table files, and SourcesOf reads such files back through data::ReadSources into the parsed
 * tables. From those tables WriteFolder makes the data files, WriteBase the hashes of their
 * records, and WriteShipped a folder with its version.
 */
#include "support/source_tables.h"
#include "store/formats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "data_tool/merge.h"
#include "folder/base.h"
#include "store/spelling.h"

namespace verbina::testing {

namespace {

std::string Table(const std::string& header, const std::vector<std::string>& rows) {
  std::string text = header + "\n";
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

}  // namespace

SourceLines SmallSources() {
  // The groups follow the field order of SourceLines: entries, nl, de, en. All four have the same
  // type, so a swapped pair would still compile and land in the wrong table.
  return {
      {
          "huis -n-\tHaus\tdom\thouse\thome",
          "bank\tBank\tlavica\tbench\thome",
          "op/bellen\tanrufen\tzavolať\tcall\tverbs",
          "cadeau, kado -n-\tGeschenk\tdarček\tpresent\thome",
          "straat\tStraße\tulica\tstreet\ttravel",
          "bank\tBank\tbanka\tbank\twork",
          "paraplu\tRegenschirm\tdáždnik\tumbrella\ttravel",
          "één\teins\tjeden\tone\tnumbers",
          "Turkije\tTürkei\tTurecko\tTurkey\tcountries",
          "hoofdverkeersweg\tHauptverkehrsstraße\thlavná cesta\tmain road\ttravel",
      },
      {"gaan\tging\tgingen\tgegaan", "willen\twilde, wou\twilden\tgewild", "zijn\twas\twaren\tgeweest"},
      {"essen\tisst\taß\tgegessen", "schließen\tschließt\tschloss\tgeschlossen"},
      {"be\twas, were\tbeen", "understand\tunderstood\tunderstood", "go\twent\tgone"},
  };
}

void WriteSources(const TempDir& dir, const SourceLines& lines) {
  // The header names the columns in the order in which the rows hold them. English verbs have
  // three columns, the Dutch and German ones four.
  dir.Write("entries.tsv", Table("dutch\tgerman\tslovak\tenglish\ttopic", lines.entries));
  dir.Write("verbs-nl.tsv", Table("infinitive\tpast_singular\tpast_plural\tpast_participle", lines.nl));
  dir.Write("verbs-de.tsv", Table("infinitive\tpresent_2sg\tpast\tpast_participle", lines.de));
  dir.Write("verbs-en.tsv", Table("infinitive\tpast\tpast_participle", lines.en));
}

data::Sources SourcesOf(const SourceLines& lines) {
  // The folder serves only for the reading and goes out of scope with this call; the result holds
  // the parsed tables.
  TempDir dir;
  WriteSources(dir, lines);
  data::SourceReading reading = data::ReadSources(dir.path(), false);
  // A refused line marks the test as failed but does not stop it, so each refusal is reported and
  // the tables are still returned.
  for (const data::SourceNote& note : reading.refused) ADD_FAILURE() << data::Describe(note);
  return std::move(reading.sources);
}

void WriteFolder(const TempDir& dir, const data::Sources& sources) {
  const std::array<std::string, DataFileCount> files = data::DataFilesOf(sources);
  // Files are numbered from 1, and FileSlot turns the number into the index in the array.
  for (int file = 1; file <= DataFileCount; ++file) dir.Write(DataFileName(file), files[FileSlot(file)]);
  dir.Write(std::string(SpellingFileName), data::SpellingFileOf(sources));
}

void WriteBase(const TempDir& dir, const data::Sources& shipped, const std::string& version) {
  folder::Base base;
  base.version = version;
  // The hashes at index t belong to data::Tables[t], so both sides of the assignment must use the
  // same index.
  for (std::size_t t = 0; t < data::Tables.size(); ++t)
    base.tables[t] = data::HashesOf(data::Tables[t], data::RecordsOf(shipped, data::Tables[t]));
  dir.Write(std::string(folder::BaseFileName), folder::BaseText(base));
}

void WriteShipped(const TempDir& dir, const data::Sources& sources, const std::string& version) {
  WriteFolder(dir, sources);
  dir.Write(std::string(folder::ShippedVersionFileName), version + "\n");
}

std::array<std::string, DataFileCount> ReadDataFiles(const std::string& folder) {
  std::array<std::string, DataFileCount> files;
  for (int file = 1; file <= DataFileCount; ++file) {
    std::ifstream in(folder + "/" + std::string(LayoutOf(file).name), std::ios::binary);
    std::ostringstream bytes;
    // A file that did not open adds nothing to the stream, which leaves its slot an empty string.
    bytes << in.rdbuf();
    files[FileSlot(file)] = bytes.str();
  }
  return files;
}

}  // namespace verbina::testing
