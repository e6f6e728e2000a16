/*
 * Compares the key names of parsed configuration nodes with fixed tables and reports each name its
 * table lacks. KDI_WarnUnknownConfigKeys walks both node arrays, picks a table by node id and
 * hands the node to WarnUnknownKeys, which tests its pairs one by one. For a name that fails,
 * KDI_NearestName decides through EditDistance whether the message can offer a suggestion. Nothing
 * in the nodes is changed and no state is kept; the only output is the warnings sent through the
 * source.
 */
#include "core/config_keys.h"

#include <ctype.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "data/dataman.h"
#include "kalde/log_level.h"

namespace {

// "id" names every node; "DATA" holds a node's text.
const char* const kApplicationKeys[] = {"id",       "DATA",   "program_id",           "name",     "developer",
                                        "version",  "locale", "fps_limit",            "features", "reference_resolution",
                                        "packages", "manifest"};
// The tables must keep pace with the keys the engine reads: a key that is read but not listed here
// is still reported as unknown.
const char* const kDeveloperKeys[] = {"id",
                                      "DATA",
                                      "developer_mode",
                                      "logging",
                                      "logging_verbose_level",
                                      "console",
                                      "console_toggle_key",
                                      "features",
                                      "force_variant",
                                      "force_resolution",
                                      "force_windowed",
                                      "pak_folder",
                                      "developer_packages"};
// The deprecated keys are known: they have warnings of their own.
const char* const kVariantKeys[] = {"id",
                                    "DATA",
                                    "name",
                                    "developer",
                                    "version",
                                    "renderer_implementation",
                                    "input_implementations",
                                    "reference_resolution",
                                    "locale",
                                    "resolutions",
                                    "features",
                                    "addon_packages",
                                    "sound_implementation",
                                    "manifest",
                                    "music_format",
                                    "sound_fx_format",
                                    "program_library",
                                    "input_implementation"};
// Serves the suggestions only. The ids themselves are tested in KDI_WarnUnknownConfigKeys, so a
// new node needs a branch there as well as an entry here.
const char* const kParameterNodes[] = {"APPLICATION", "DEVELOPER"};

// Taking the array by reference lets the compiler deduce N; a plain pointer does not compile, so a
// wrong count cannot slip in.
template <size_t N>
size_t Count(const char* const (&)[N]) {
  return N;
}

// Edits between two names, letter case ignored; a swap of two neighbours counts as one.
size_t EditDistance(const char* a, const char* b) {
  // d[i][j] holds the edits between the first i characters of a and the first j of b. The extra
  // row and column stand for the empty prefix.
  size_t n = strlen(a), m = strlen(b);
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  // Against an empty prefix each character costs one edit.
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      bool same = tolower(static_cast<unsigned char>(a[i - 1])) == tolower(static_cast<unsigned char>(b[j - 1]));
      // The cheapest of dropping a character, adding one, or replacing one, which is free when the
      // letters match.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      // The last two characters match crosswise, so the swap costs one edit on top of the prefixes
      // before it: fps_limti is 1 away from fps_limit, not 2. The tests on i and j come first
      // because they keep the indexes i - 2 and j - 2 in range.
      if (i > 1 && j > 1 && tolower(static_cast<unsigned char>(a[i - 1])) == tolower(static_cast<unsigned char>(b[j - 2])) &&
          tolower(static_cast<unsigned char>(a[i - 2])) == tolower(static_cast<unsigned char>(b[j - 1])))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

// Letter case counts here, unlike in EditDistance. FPS_LIMIT is therefore unknown, but at distance
// 0 from fps_limit, and is reported with that suggestion.
bool Known(const char* name, const char* const* known, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (strcmp(name, known[i]) == 0) return true;
  return false;
}

// `where` only labels the messages; `count` must be the number of entries in `known`, since both
// searches read that far.
void WarnUnknownKeys(const DataSource* source, const char* file, const char* where, const DatamanNode* node,
                     const char* const* known, size_t count) {
  if (!node) return;
  for (int32_t i = 0; i < node->pairCount; ++i) {
    const char* key = node->pairs[i].name;
    if (!key || Known(key, known, count)) continue;
    if (const char* nearest = KDI_NearestName(key, known, count))
      KDI_DataReport(source, KD_LOG_WARNING, false, "%s %s: unknown key %s: did you mean %s?\n", file, where, key,
                     nearest);
    else
      KDI_DataReport(source, KD_LOG_WARNING, false, "%s %s: unknown key %s is not read by the engine.\n", file,
                     where, key);
  }
}

}  // namespace

// The result points into `known`, so it lives as long as that table. The allowance comes from the
// known name's length, not the typed one's: id allows 1 edit, fps_limit (9 characters) 2, and
// developer_packages (18) the full 3. So fps_limt, one edit away, is matched to fps_limit.
const char* KDI_NearestName(const char* name, const char* const* known, size_t count) {
  const char* best = nullptr;
  size_t best_distance = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t distance = EditDistance(name, known[i]);
    // Short names allow one edit, longer ones one edit in four characters, at most three.
    size_t allowed = std::min<size_t>(3, std::max<size_t>(1, strlen(known[i]) / 4));
    // best_distance means nothing until a first candidate is taken, hence the test of best. The
    // strict comparison keeps the earlier table entry on a tie.
    if (distance <= allowed && (!best || distance < best_distance)) {
      best = known[i];
      best_distance = distance;
    }
  }
  return best;
}

void KDI_WarnUnknownConfigKeys(const DataSource* source, const char* file, const DatamanArray* parameters,
                               const DatamanArray* variants) {
  for (int32_t i = 0; i < KDI_DatamanGetNodeCount(parameters); ++i) {
    const DatamanNode* node = KDI_DatamanGetNode(parameters, i);
    // A node without an id is treated as having an empty one, because strcmp and the %s in the
    // messages need a text.
    const char* id = node->id ? node->id : "";
    // An exact match: a node called application is not checked against the key table, but gets the
    // suggestion APPLICATION further down.
    if (strcmp(id, "APPLICATION") == 0) {
      WarnUnknownKeys(source, file, "PARAMETERS/APPLICATION", node, kApplicationKeys, Count(kApplicationKeys));
    } else if (strcmp(id, "DEVELOPER") == 0) {
      WarnUnknownKeys(source, file, "PARAMETERS/DEVELOPER", node, kDeveloperKeys, Count(kDeveloperKeys));
    } else if (const char* nearest = KDI_NearestName(id, kParameterNodes, Count(kParameterNodes))) {
      KDI_DataReport(source, KD_LOG_WARNING, false, "%s PARAMETERS: unknown node %s: did you mean %s?\n", file, id,
                     nearest);
    } else {
      KDI_DataReport(source, KD_LOG_WARNING, false,
                     "%s PARAMETERS: unknown node %s is not read by the engine (it knows APPLICATION and "
                     "DEVELOPER).\n",
                     file, id);
    }
  }
  for (int32_t i = 0; i < KDI_DatamanGetNodeCount(variants); ++i) {
    const DatamanNode* node = KDI_DatamanGetNode(variants, i);
    // Carries the node's id so that messages from several variants can be told apart. The named
    // string keeps the text behind c_str() alive during the call.
    std::string where = std::string("VARIANTS/") + (node->id ? node->id : "");
    WarnUnknownKeys(source, file, where.c_str(), node, kVariantKeys, Count(kVariantKeys));
  }
}
