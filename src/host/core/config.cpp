/*
 * Turns prog.xml and the optional developer.xml into the settings of EngineCore and
 * ProgramInterface, then mounts the data packages those settings name. KDI_ReadConfiguration
 * applies the APPLICATION node, then DEVELOPER, then one build variant, so a later layer overrides
 * an earlier one where both set the same field. It has to run before KDI_MountPackages and the
 * lookups, which work on the texts and manifests it leaves behind. Files, popups and search paths
 * are reached through a ConfigContext, either the host's or one set as an override. Texts kept in
 * EngineCore are heap copies, replaced through SetText and TakeText.
 */
#include "core/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/config_keys.h"
#include "core/config_values.h"
#include "data/dataman.h"
#include "data/platform_ids.h"

namespace {

const char kProgXml[] = "res://prog.xml";
const char kDeveloperXml[] = "res://developer.xml";
// Milliseconds; used when fps_limit is present but not supported. Without fps_limit the program's
// frame_interval is left as it was.
const int32_t kDefaultFrameInterval = 8;
const int32_t kDefaultConsoleToggleKey = -89;  // the section sign, 0xA7 as a signed byte
// A package list of this length or longer is not mounted at all, while entries past
// kPackageEntryLimit are merely left out.
const size_t kPackageListLimit = 512;
const int kPackageEntryLimit = 32;
const size_t kPathSize = 260;  // a resource path as GetPath builds it

// Null means that the host's own context is used.
const ConfigContext* g_override = nullptr;
// First arrays of the loaded manifests, the newest first.
std::vector<const DatamanArray*> g_manifests;

// Looked up again on each use, so a changed override takes effect with the next call.
const ConfigContext* Context() { return g_override ? g_override : KDI_HostConfigContext(); }

const DataSource* Source(const ConfigContext* context) {
  return context->registry ? context->registry->source : nullptr;
}

// The caller owns the result and releases it with free; null when the allocation fails.
char* CopyText(const char* text) {
  size_t length = strlen(text);
  char* copy = static_cast<char*>(malloc(length + 1));
  if (copy) memcpy(copy, text, length + 1);
  return copy;
}

// EngineCore texts are heap copies owned by the host.
void SetText(char** field, const char* value) {
  // The old text is freed before the new one is copied, so value must not point into the text that
  // the field holds.
  free(*field);
  *field = value ? CopyText(value) : nullptr;
}

// Takes ownership of value, which must come from malloc. An argument may be built from the field's
// old text, as the KDI_JoinList calls do, because it is evaluated before the free here.
void TakeText(char** field, char* value) {
  free(*field);
  *field = value;
}

// Copies into one of the program's fixed-size identity fields, never past its capacity.
void SetIdentity(char* field, size_t capacity, const char* value) {
  // A missing value keeps what is there, so a variant that only sets a name inherits developer and
  // version from APPLICATION. Longer text is cut to fit with its terminator.
  if (value) snprintf(field, capacity, "%s", value);
}

bool FileExists(const ConfigContext* context, const char* path) {
  const DataSource* source = Source(context);
  if (!source || !source->load) return false;
  int32_t size = 0;
  // There is no cheaper test than loading: the whole file is read and dropped again, so each call
  // costs a full load.
  char* data = source->load(source->context, path, false, &size);
  free(data);
  return data != nullptr;
}

// Calls visit(entry) for each comma-separated entry of the list, at most `limit` of them.
template <typename Visit>
void ForEachEntry(const char* list, int limit, Visit visit) {
  if (!list) return;
  const char* start = list;
  for (int count = 0; count < limit; ++count) {
    const char* comma = strchr(start, ',');
    size_t length = comma ? static_cast<size_t>(comma - start) : strlen(start);
    // Entries are passed as they stand, without trimming, and empty ones too: "a,,b" gives "a", ""
    // and "b", and an empty list gives one empty entry. Visitors have to filter these out.
    visit(std::string(start, length));
    if (!comma) break;
    start = comma + 1;
  }
}

void ScanMultiInput(ProgramInterface* program, const char* features) {
  if (KDI_FeatureInList(features, "MULTITOUCH") || KDI_FeatureInList(features, "MULTIMOUSE")) {
    // Only ever switched on here, so either APPLICATION or the variant can ask for it and neither
    // can take it back.
    program->parameters.multi_input = 1;
  }
}

void ApplyIdentity(ProgramInterface* program, const DatamanNode* node) {
  SetIdentity(program->title, sizeof program->title, KDI_DatamanGetValue(node, "name"));
  SetIdentity(program->developer_name, sizeof program->developer_name, KDI_DatamanGetValue(node, "developer"));
  SetIdentity(program->version, sizeof program->version, KDI_DatamanGetValue(node, "version"));
}

void ApplyLocale(const ConfigContext* context, const char* value) {
  if (!value) return;
  SetText(&context->core->locale, value);
  // "auto" is replaced by the system language with A to Z lowered, so "EN" is stored as "en". If
  // no language is returned, the text "auto" stays.
  if (strcmp(value, "auto") == 0 && context->getLanguage) {
    const char* language = context->getLanguage();
    if (language) {
      char* lower = CopyText(language);
      for (char* p = lower; p && *p; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
      }
      TakeText(&context->core->locale, lower);
    }
  }
  // Must come last: SetText and TakeText free the previous locale text, and the program should get
  // the resolved language instead of "auto".
  context->program->parameters.locale = context->core->locale;
}

void ApplyReferenceResolution(ProgramInterface* program, const char* value) {
  // Without a value the earlier size stays, which lets a variant override the size from
  // APPLICATION or leave it alone.
  if (!value) return;
  KDI_ConfigSize(value, &program->parameters.reference_width, &program->parameters.reference_height);
}

void LoadManifests(const ConfigContext* context, const char* list) {
  // The limit is so high that in practice all entries are read.
  ForEachEntry(list, 1 << 30, [&](const std::string& entry) {
    if (entry.empty()) return;
    char path[kPathSize];
    snprintf(path, sizeof path, "res://%s", entry.c_str());
    DatamanDatabase* database = KDI_DatamanGetDatabase(context->registry, path);
    if (database && database->loaded && KDI_DatamanGetArrayCount(database) > 0) {
      // Inserting at the front makes later manifests win: "a.xml,b.xml" is searched as b, then a.
      // Pointers are stored, not copies, so the databases must stay loaded while lookups are made.
      g_manifests.insert(g_manifests.begin(), KDI_DatamanGetArray(database, 0));
    }
  });
}

void ApplyApplication(const ConfigContext* context, const DatamanNode* application) {
  EngineCore* core = context->core;
  ProgramInterface* program = context->program;
  SetIdentity(program->id, sizeof program->id, KDI_DatamanGetValue(application, "program_id"));
  ApplyIdentity(program, application);
  ApplyLocale(context, KDI_DatamanGetValue(application, "locale"));

  if (const char* fpsLimit = KDI_DatamanGetValue(application, "fps_limit")) {
    int32_t interval = KDI_FrameIntervalForFpsLimit(fpsLimit);
    // A negative interval is how KDI_FrameIntervalForFpsLimit reports a limit it does not support.
    if (interval < 0) {
      KDI_DataReport(Source(context), KD_LOG_WARNING, false,
                     "prog.xml: fps_limit '%s' is not supported, keeping the frame interval of %d ms.\n", fpsLimit,
                     kDefaultFrameInterval);
      interval = kDefaultFrameInterval;
    }
    program->parameters.frame_interval = interval;
  }

  if (const char* features = KDI_DatamanGetValue(application, "features")) {
    SetText(&core->features, features);
    ScanMultiInput(program, features);
    // The flag is set from APPLICATION's features alone; the lists of DEVELOPER and the variant
    // are stored for KDI_IsFeatureOn but do not touch it.
    if (KDI_FeatureInList(features, "AUTOSCALE")) core->autoscale = 1;
  }
  ApplyReferenceResolution(program, KDI_DatamanGetValue(application, "reference_resolution"));
  if (const char* packages = KDI_DatamanGetValue(application, "packages")) SetText(&core->packages, packages);
  LoadManifests(context, KDI_DatamanGetValue(application, "manifest"));
}

// developer.xml's PARAMETERS / DEVELOPER when it exists, else prog.xml's.
const DatamanNode* FindDeveloperNode(const ConfigContext* context, const DatamanArray* parameters) {
  if (FileExists(context, kDeveloperXml)) {
    DatamanDatabase* developer = KDI_DatamanGetDatabase(context->registry, kDeveloperXml);
    const DatamanNode* node = KDI_DatamanFindNode(KDI_DatamanFindArray(developer, "PARAMETERS"), "DEVELOPER");
    // The two DEVELOPER nodes are not merged: once developer.xml has one, prog.xml's is ignored
    // entirely. A developer.xml without that node falls back to prog.xml.
    if (node) return node;
  }
  return KDI_DatamanFindNode(parameters, "DEVELOPER");
}

// Runs after ApplyApplication, whose feature list it extends, and before the variant is chosen,
// since forced_variant and force_resolution steer SelectVariant and ApplyVariant.
void ApplyDeveloper(const ConfigContext* context, const DatamanNode* developer) {
  EngineCore* core = context->core;
  ProgramInterface* program = context->program;

  if (const char* mode = KDI_DatamanGetValue(developer, "developer_mode")) core->developer_mode = KDI_ConfigFlag(mode);
  if (core->developer_mode) {
    // Only a new default: a variant with sound_implementation still replaces it later.
    SetText(&core->soundimp_library, "snd_dev.dll");
    TakeText(&core->features, KDI_JoinList(core->features, "DEVELOPER_MODE"));
  }

  if (const char* logging = KDI_DatamanGetValue(developer, "logging")) core->logging = KDI_ConfigFlag(logging);
  if (const char* level = KDI_DatamanGetValue(developer, "logging_verbose_level")) {
    core->logging_verbose_level = KDI_VerboseLevelFromText(level);
  }
  if (const char* console = KDI_DatamanGetValue(developer, "console")) core->console = KDI_ConfigFlag(console);
  if (const char* features = KDI_DatamanGetValue(developer, "features")) {
    TakeText(&core->features, KDI_JoinList(core->features, features));
  }
  // Set first so that a DEVELOPER node without console_toggle_key gets the default key.
  core->console_toggle_key = kDefaultConsoleToggleKey;
  if (const char* key = KDI_DatamanGetValue(developer, "console_toggle_key")) {
    core->console_toggle_key = KDI_KeyCodeFromName(key);
  }
  if (const char* variant = KDI_DatamanGetValue(developer, "force_variant")) {
    SetText(&core->forced_variant, variant);
    program->parameters.windowed = 1;
  }
  if (const char* resolution = KDI_DatamanGetValue(developer, "force_resolution")) {
    int32_t width = 0;
    int32_t height = 0;
    KDI_ConfigSize(resolution, &width, &height);
    program->parameters.width = width;
    program->parameters.height = height;
    core->display_width = width;
    core->display_height = height;
    // Makes ApplyVariant skip the variant's list of supported resolutions, so the forced size
    // stands.
    core->force_resolution = 1;
    core->forced_width = width;
    core->forced_height = height;
  }
  if (const char* windowed = KDI_DatamanGetValue(developer, "force_windowed")) {
    program->parameters.windowed = KDI_ConfigFlag(windowed);
  }
  if (const char* folder = KDI_DatamanGetValue(developer, "pak_folder")) {
    size_t length = strlen(folder);
    // The length test keeps an empty folder from reading before the start of the text.
    bool hasSlash = length > 0 && folder[length - 1] == '/';
    // Two extra bytes, for a slash that may be added and for the terminator: "paks" needs 6 bytes
    // as "paks/".
    char* stored = static_cast<char*>(malloc(length + 2));
    if (stored) snprintf(stored, length + 2, "%s%s", folder, hasSlash ? "" : "/");
    TakeText(&core->pak_folder, stored);
  }
}

void WarnDeprecatedVariants(const ConfigContext* context, const DatamanArray* variants) {
  static const char* const kDeprecated[] = {"program_library", "music_format", "sound_fx_format"};
  for (int32_t i = 0; i < KDI_DatamanGetNodeCount(variants); ++i) {
    const DatamanNode* node = KDI_DatamanGetNode(variants, i);
    // The id may be null, which strcmp must not be given.
    if (node->id && strcmp(node->id, "METRO") == 0) {
      KDI_DataReport(Source(context), KD_LOG_WARNING, true,
                     "Deprecated variant id METRO found in prog.xml. Replace it with WINDOWS_RT.");
    }
    for (const char* key : kDeprecated) {
      if (KDI_DatamanGetValue(node, key)) {
        KDI_DataReport(Source(context), KD_LOG_WARNING, true, "Deprecated parm '%s' in prog.xml. Remove it.", key);
      }
    }
  }
}

void WarnUnknownKeys(const ConfigContext* context, DatamanDatabase* prog, const DatamanArray* parameters) {
  KDI_WarnUnknownConfigKeys(Source(context), "prog.xml", parameters, KDI_DatamanFindArray(prog, "VARIANTS"));
  if (FileExists(context, kDeveloperXml)) {
    DatamanDatabase* developer = KDI_DatamanGetDatabase(context->registry, kDeveloperXml);
    // developer.xml is checked for its PARAMETERS only, hence the null in place of a variants
    // array.
    KDI_WarnUnknownConfigKeys(Source(context), "developer.xml", KDI_DatamanFindArray(developer, "PARAMETERS"), nullptr);
  }
}

// Lets AudioPackageName serve both music and sound effects; ApplyVariant holds one instance for
// each.
struct AudioPackage {
  const char* key;          // music_format or sound_fx_format
  const char* prefix;       // data-music- or data-sfx-
  const char* formatWords;  // how the messages name the format
  const char* (*standard)(int32_t platformId);
};

// The data package for the variant's music or sound effects: the platform's standard format,
// or the deprecated per-variant value with a popup that says how to replace it.
char* AudioPackageName(const ConfigContext* context, const DatamanNode* variant, const char* variantId,
                       const AudioPackage& audio) {
  // The platform follows from the variant's id, not from the machine, so a forced variant gets the
  // audio formats of the platform it stands for.
  int32_t platform = KDI_PlatformFromVariantId(variantId);
  const char* standard = audio.standard(platform);
  const char* value = KDI_DatamanGetValue(variant, audio.key);
  const char* format = standard;
  if (value) {
    const char* platformName = KDI_PlatformName(platform);
    if (strcmp(value, standard) == 0) {
      KDI_DataReport(Source(context), KD_LOG_WARNING, true,
                     "prog.xml:%s defines deprecated '%s' parameter '%s'. Just remove it.\n\nThis platform always uses "
                     "%s '%s'.\n\nSee KALDE/docs/audio-formats-per-platform.txt for more info.",
                     platformName, audio.key, value, audio.formatWords, standard);
    } else {
      KDI_DataReport(Source(context), KD_LOG_WARNING, true,
                     "prog.xml:%s defines deprecated '%s' parameter '%s' but the value differs from platform standard "
                     "('%s'). To fix the issue:\n1) Remove '%s' from prog.xml for this variant, and\n2) Add %s%s to "
                     "addon_packages.\n\nSee KALDE/docs/audio-formats-per-platform.txt for more info.",
                     platformName, audio.key, value, standard, audio.key, audio.prefix, value);
    }
    // The deprecated value still decides the package, in spite of the popup. A leading "@open:" is
    // dropped: with the prefix data-music-, both "@open:ogg" and "ogg" give "data-music-ogg".
    format = strncmp(value, "@open:", 6) == 0 ? value + 6 : value;
  }
  char name[512];
  snprintf(name, sizeof name, "%s%s", audio.prefix, format);
  return CopyText(name);
}

// Without a forced id, the key joined from platform and screen size is tried first and the bare
// platform second, so a size-specific variant wins. A forced id is looked up alone, with no
// fallback.
const DatamanNode* SelectVariant(const ConfigContext* context, const DatamanArray* variants, const char* platformKey,
                                 const char* joinedKey) {
  const char* forced = context->core->forced_variant;
  const DatamanNode* variant = nullptr;
  if (forced) {
    variant = KDI_DatamanFindNode(variants, forced);
  } else {
    variant = KDI_DatamanFindNode(variants, joinedKey);
    if (!variant) variant = KDI_DatamanFindNode(variants, platformKey);
  }
  if (!variant) {
    // The process ends here, in every mode: a developer popup would be dropped outside developer
    // mode and the player would see the game vanish without a word, so this is a plain error
    // popup, which also goes to the log.
    char text[512];
    snprintf(text, sizeof text,
             "No build variant found for current platform id '%s'.\n\nUse force_variant to use another platform "
             "for development purposes.\n",
             forced ? forced : platformKey);
    if (context->errorPopup) context->errorPopup(text);
    // The hook may return, in which case the null result below makes KDI_ReadConfiguration fail.
    if (context->exitProcess) context->exitProcess(-1);
  }
  return variant;
}

void ApplyVariant(const ConfigContext* context, const DatamanNode* variant) {
  EngineCore* core = context->core;
  ProgramInterface* program = context->program;

  // Kept because KDI_GetProductValue finds the variant again by this id.
  SetText(&core->variant_id, variant->id);
  ApplyIdentity(program, variant);

  const char* renderer = KDI_DatamanGetValue(variant, "renderer_implementation");
  // Has to be stored before loadRenderer is called below, as this is where the library to load is
  // named.
  TakeText(&core->rendimp_library, KDI_LibraryName(renderer ? renderer : "gfx_d3d8.dll"));
  // Bound now so that resolution selection can ask the renderer for its display modes.
  if (context->loadRenderer) context->loadRenderer();

  if (const char* input = KDI_DatamanGetValue(variant, "input_implementations")) {
    TakeText(&core->inputimp_libraries[0], KDI_LibraryName(input));
  } else if (KDI_DatamanGetValue(variant, "input_implementation")) {
    KDI_DataReport(Source(context), KD_LOG_WARNING, true,
                   "In prog.xml parameter input_implementation is not in use: use input_implementations instead (note "
                   "the s).");
  }

  ApplyReferenceResolution(program, KDI_DatamanGetValue(variant, "reference_resolution"));
  ApplyLocale(context, KDI_DatamanGetValue(variant, "locale"));

  if (!core->force_resolution) {
    const char* resolutions = KDI_DatamanGetValue(variant, "resolutions");
    SetText(&core->supported_resolutions, resolutions ? resolutions : "*");
    // Comes after DEVELOPER's force_windowed was read, so a forced variant without a forced
    // resolution ends up windowed whatever that key says.
    if (core->forced_variant) program->parameters.windowed = 1;
    KDI_DataReport(Source(context), KD_LOG_INFO, false, "Supported resolutions: '%s'.", core->supported_resolutions);
  }

  if (const char* features = KDI_DatamanGetValue(variant, "features")) {
    // Kept apart from core->features, so the variant adds to the application's features instead of
    // replacing them; KDI_IsFeatureOn looks in both.
    SetText(&core->variant_features, features);
    ScanMultiInput(program, features);
  }

  static const AudioPackage kMusic = {"music_format", "data-music-", "music format", &KDI_PlatformMusicFormat};
  static const AudioPackage kSoundFx = {"sound_fx_format", "data-sfx-", "sound effect format",
                                        &KDI_PlatformSoundFxFormat};
  TakeText(&core->music_package, AudioPackageName(context, variant, variant->id, kMusic));
  TakeText(&core->sfx_package, AudioPackageName(context, variant, variant->id, kSoundFx));

  if (const char* addons = KDI_DatamanGetValue(variant, "addon_packages")) SetText(&core->addon_packages, addons);
  if (const char* sound = KDI_DatamanGetValue(variant, "sound_implementation")) {
    TakeText(&core->soundimp_library, KDI_LibraryName(sound));
  }
  // Loaded after the application's manifests and therefore searched before them.
  LoadManifests(context, KDI_DatamanGetValue(variant, "manifest"));
}

// --- package conditions -------------------------------------------------------------------

bool SizePartMatches(const char* part, int32_t actual, int comparison) {
  // "*" accepts any size. Otherwise comparison 1 means at least, -1 at most and 0 equal; text
  // without leading digits counts as 0.
  if (part[0] == '*') return true;
  int32_t wanted = static_cast<int32_t>(strtol(part, nullptr, 10));
  if (comparison > 0) return actual >= wanted;
  if (comparison < 0) return actual <= wanted;
  return actual == wanted;
}

// "res" followed by "=", "==", ">=" or "<=" (none: equal) and W x H, either part "*".
bool ResConditionHolds(const ConfigContext* context, const char* condition, int32_t width, int32_t height) {
  const char* rest = condition + 3;
  int comparison = 0;
  // The two-character operators are tested before the single "=", which would otherwise match "=="
  // and leave "=1024" to be read as 0.
  if (strncmp(rest, "==", 2) == 0) {
    rest += 2;
  } else if (strncmp(rest, ">=", 2) == 0) {
    comparison = 1;
    rest += 2;
  } else if (strncmp(rest, "<=", 2) == 0) {
    comparison = -1;
    rest += 2;
  } else if (rest[0] == '=') {
    rest += 1;
  } else if (rest[0] == '>' || rest[0] == '<') {
    KDI_DataReport(Source(context), KD_LOG_WARNING, true,
                   "prog.xml: res comparison needs to be ==, >=, or <=. '%s' is not supported.", condition);
    // After the warning the condition still counts, as >= or <=: "res>800x600" also holds at
    // exactly 800x600.
    comparison = rest[0] == '>' ? 1 : -1;
    rest += 1;
  }
  std::string widthPart(rest);
  std::string heightPart;
  // Without an "x" the height part stays empty and reads as 0: "res>=1024" then tests the width
  // alone, while "res==1024" cannot hold for a positive height.
  size_t x = widthPart.find('x');
  if (x != std::string::npos) {
    heightPart = widthPart.substr(x + 1);
    widthPart.resize(x);
  }
  // Both sides must match: "res>=1024x768" fails at 1280x720 because 720 is below 768, though the
  // width is enough.
  return SizePartMatches(widthPart.c_str(), width, comparison) &&
         SizePartMatches(heightPart.c_str(), height, comparison);
}

// Each test looks at how the condition begins; a later test can only turn the result on.
bool PackageConditionHolds(const ConfigContext* context, const char* condition) {
  // These are the program's current sizes. KDI_SetupAutoscale overwrites them with the reference
  // size, so the outcome depends on whether mounting happens before or after it.
  int32_t width = context->program ? context->program->parameters.width : 0;
  int32_t height = context->program ? context->program->parameters.height : 0;
  bool holds = false;
  if (strncmp(condition, "res", 3) == 0) holds = ResConditionHolds(context, condition, width, height);
  // Such a condition also goes through the "res" test above, where "olution=800" reads as 0 and
  // does not match a positive width, so the decision falls here.
  if (strncmp(condition, "resolution", 10) == 0) {
    const char* size = condition + 10;
    if (*size == '=') ++size;
    int32_t w = 0;
    int32_t h = 0;
    KDI_ConfigSize(size, &w, &h);
    // Either orientation will do: "resolution=800x600" also holds at 600x800.
    if ((w == width && h == height) || (w == height && h == width)) holds = true;
  }
  if (strncmp(condition, "feature=", 8) == 0 && KDI_IsFeatureOn(condition + 8)) holds = true;
  // An unconditional entry: "@open:name" is mounted like a plain "name".
  if (strncmp(condition, "open", 4) == 0) holds = true;
  return holds;
}

void MountList(const ConfigContext* context, const char* list, kd_bool highPriority) {
  if (!list || strlen(list) >= kPackageListLimit || !context->addSearchPath) return;
  ForEachEntry(list, kPackageEntryLimit, [&](const std::string& entry) {
    std::string name = entry;
    if (entry[0] == '@') {
      size_t colon = entry.find(':');
      if (colon == std::string::npos) return;
      name = entry.substr(colon + 1);
      // The name is checked first, so a condition is not evaluated, and gives no warnings, for an
      // entry that could not be mounted anyway.
      if (name.size() < 2 || !PackageConditionHolds(context, entry.substr(1, colon - 1).c_str())) return;
    } else if (entry.size() < 2) {
      return;
    }
    char path[kPathSize];
    snprintf(path, sizeof path, "res://%s", name.c_str());
    context->addSearchPath(path, highPriority);
  });
}

}  // namespace

// Stores the pointer only, so the context must live until it is replaced. Null goes back to the
// host's context.
void KDI_SetConfigContext(const ConfigContext* context) { g_override = context; }

bool KDI_ReadConfiguration() {
  const ConfigContext* context = Context();
  EngineCore* core = context->core;
  ProgramInterface* program = context->program;
  // A repeated read starts with no manifests, so none from an earlier run stay in the search.
  g_manifests.clear();

  // Defaults are set before the first return, so both library names are present even when reading
  // fails.
  SetText(&core->rendimp_library, "gfx_d3d8.dll");
  SetText(&core->soundimp_library, "snd_std.dll");
  core->endianness = KD_ENDIANNESS_MARKER;
  if (!program) return false;

  // Tested apart from loading so that a missing file gets its own popup; a file that exists but
  // does not load fails without one here.
  if (!FileExists(context, kProgXml)) {
    if (context->errorPopup) context->errorPopup("Cannot find prog.xml. It should be located in res://.\n");
    return false;
  }
  DatamanDatabase* prog = KDI_DatamanGetDatabase(context->registry, kProgXml);
  if (!prog || !prog->loaded) return false;

  const char* platformKey = KDI_PlatformName(context->platformId);
  char joinedKey[64];
  snprintf(joinedKey, sizeof joinedKey, "%s/%s", platformKey, KDI_ScreenSizeName(context->screenSizeId));

  const DatamanArray* parameters = KDI_DatamanFindArray(prog, "PARAMETERS");
  const DatamanNode* developer = nullptr;
  if (parameters) {
    if (const DatamanNode* application = KDI_DatamanFindNode(parameters, "APPLICATION")) {
      ApplyApplication(context, application);
    }
    developer = FindDeveloperNode(context, parameters);
    if (developer) ApplyDeveloper(context, developer);
  }

  // Has to wait for ApplyDeveloper, which may have just switched developer_mode on.
  if (core->developer_mode) WarnUnknownKeys(context, prog, parameters);

  // A prog.xml without VARIANTS is accepted: reading succeeds with no variant applied and the
  // library defaults still in place.
  if (const DatamanArray* variants = KDI_DatamanFindArray(prog, "VARIANTS")) {
    if (core->developer_mode) WarnDeprecatedVariants(context, variants);
    const DatamanNode* variant = SelectVariant(context, variants, platformKey, joinedKey);
    if (!variant) return false;  // only when the exit hook returned
    ApplyVariant(context, variant);
  }

  // Outside developer mode the developer packages are not taken over, even when the node lists
  // them.
  if (core->developer_mode && developer) {
    if (const char* packages = KDI_DatamanGetValue(developer, "developer_packages")) {
      SetText(&core->developer_packages, packages);
    }
  }
  return true;
}

// Needs the lists that KDI_ReadConfiguration fills; one that was never set is null and is skipped.
// The two audio packages are single names handled as lists of one, and the developer packages
// alone are added without high priority.
void KDI_MountPackages() {
  const ConfigContext* context = Context();
  EngineCore* core = context->core;
  MountList(context, core->packages, 1);
  MountList(context, core->addon_packages, 1);
  MountList(context, core->sfx_package, 1);
  MountList(context, core->music_package, 1);
  MountList(context, core->developer_packages, 0);
}

bool KDI_IsFeatureOn(const char* name) {
  const EngineCore* core = Context()->core;
  return KDI_FeatureInList(core->features, name) || KDI_FeatureInList(core->variant_features, name);
}

// The variant's value wins over APPLICATION's. Both are read from prog.xml itself, so nothing set
// in developer.xml shows up here, apart from the choice of variant.
const char* KDI_GetProductValue(const char* name) {
  const ConfigContext* context = Context();
  DatamanDatabase* prog = KDI_DatamanGetDatabase(context->registry, kProgXml);
  const DatamanNode* variant = KDI_DatamanFindNode(KDI_DatamanFindArray(prog, "VARIANTS"), context->core->variant_id);
  if (const char* value = KDI_DatamanGetValue(variant, name)) return value;
  return KDI_DatamanGetNodeValue(KDI_DatamanFindArray(prog, "PARAMETERS"), "APPLICATION", name);
}

// The first match wins, and the newest manifest comes first, so a node in the variant's manifest
// hides one with the same name in the application's. Null when no manifest has it.
const DatamanNode* KDI_FindManifestNode(const char* name) {
  for (const DatamanArray* manifest : g_manifests) {
    if (const DatamanNode* node = KDI_DatamanFindNode(manifest, name)) return node;
  }
  return nullptr;
}
