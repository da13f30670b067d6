/*
 * Scans one language's index for the current record and keeps the position in the session.
 */
#include "session/lookup.h"

#include <algorithm>

#include "store/index_scan.h"

namespace verbina {

double FindIndexPosition(Session& s, LanguageId language) {
  DataFiles& files = s.Files;
  int index = IndexFile(language);
  double found = ScanForRecord(files, index, s.CurrentRecord(), s.RecordCount());
  // Language numbers start at 1, array slots at 0.
  if (found > 0) s.IndexPosition[static_cast<std::size_t>(language - 1)] = found;
  // Checked on the English lookup alone; the flag is never cleared here.
  if (language == English && std::any_of(s.IndexPosition.begin(), s.IndexPosition.end(),
                                         [](double position) { return position == 0; }))
    s.PositionGap = true;
  return found;
}

}  // namespace verbina
