// The dispatch of ExtensionCall: the first rule that answers wins; a known name whose rule gives
// nothing goes on down the list.
#include "data/extension_calls.h"

#include <stdio.h>
#include <string.h>

#include "core/engine.h"
#include "data/ad_placeholder.h"
#include "data/extension_screenshot.h"

namespace {

struct Language {
  const char* name;
  const char* code;
};

const Language kLanguages[] = {
    {"English", "en"}, {"Spanish", "es"},  {"French", "fr"},   {"Italian", "it"}, {"Portuguese", "pt"},
    {"German", "de"},  {"Mandarin", "mdr"}, {"Chinese", "zh"},  {"Japanese", "ja"}, {"Korean", "ko"},
    {"Arabic", "ar"},  {"Hindi", "hi"},    {"Urdu", "ur"},     {"Bengali", "bn"}, {"Punjabi", "pa"},
    {"Russian", "ru"}};

bool DeveloperMode() {
  ProgramInterface* program = g_program;
  return program ? program->parameters.developer_mode != 0 : g_core.developer_mode != 0;
}

// Store-service placeholders while developing.
const char* DeveloperPlaceholderCall(const char* name, const char* argument) {
  if (!DeveloperMode()) return nullptr;
  if (strncmp(name, "ADS_", 4) == 0) return KDI_AdExtensionCall(name, argument);
  static const char* const kAvailable[] = {"Facebook_IsAvailable", "Twitter_IsAvailable", "_SinaWeibo_IsAvailable"};
  for (const char* known : kAvailable)
    if (strcmp(name, known) == 0) return "YES";
  return nullptr;
}

// Names the host does not know: the renderer first, then the input implementations in load order.
const char* PlugInCall(const char* name, const char* argument) {
  RendImp* renderer = g_rendimp;
  if (renderer && g_core.renderer_started) {
    const char* answer = renderer->ExtensionCall(name, argument);
    if (answer && *answer) return answer;
  }
  int32_t count = g_core.inputimp_count < KD_MAX_INPUT_IMPS ? g_core.inputimp_count : KD_MAX_INPUT_IMPS;
  for (int32_t i = 0; i < count; ++i) {
    InputImp* input = g_core.inputimps[i];
    if (!input) continue;
    // Input implementations answer with a number; the program gets it as text.
    if (int32_t handled = input->ExtensionCall(name, nullptr)) {
      static char answer[16];
      snprintf(answer, sizeof answer, "%d", static_cast<int>(handled));
      return answer;
    }
  }
  return nullptr;
}

KdExtensionHandler g_console_handler = nullptr;

}  // namespace

const char* KDI_LanguageFromCommandLine(const char* command_line) {
  if (!command_line) return nullptr;
  for (const Language& language : kLanguages)
    if (strstr(command_line, language.name)) return language.code;
  return nullptr;
}

void KDI_SetConsoleExtensionHandler(KdExtensionHandler handler) { g_console_handler = handler; }

const char* KDI_ConsoleExtensionCall(const char* name, const char* argument) {
  KdExtensionHandler handler = g_console_handler;
  return handler ? handler(name, argument) : nullptr;
}

const char* KD_ExtensionCall(const char* name, const char* argument) {
  if (!name) return nullptr;
  if (const char* answer = KDI_PlatformServiceCall(name, argument)) return answer;
  if (strcmp(name, "GetLanguage") == 0)
    if (const char* code = KDI_LanguageFromCommandLine(g_command_line)) return code;
  if (const char* answer = DeveloperPlaceholderCall(name, argument)) return answer;
  if (const char* answer = KDI_EngineInfoCall(name, argument)) return answer;
  // The renderer writes the file, but only to a disk path the host resolved and checked.
  if (strcmp(name, "Screenshot") == 0) return KDI_ScreenshotCall(argument);
  return PlugInCall(name, argument);
}
