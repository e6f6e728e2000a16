/*
 * Turns the command line into UTF-8 words and those words into paths the C library can open. Under
 * Windows both go through UTF-16: arguments are narrowed to UTF-8, and a path is widened again and
 * narrowed to the ANSI code page, noting any loss. Elsewhere words and paths pass through
 * unchanged.
 */
#include "arguments.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#ifdef _WIN32
namespace {

std::string Narrow(const wchar_t* wide, UINT code_page, bool* lossless) {
  BOOL used_default = FALSE;
  // UTF-8 takes no default character: every UTF-16 text converts.
  BOOL* check = code_page == CP_UTF8 ? nullptr : &used_default;
  // Without this flag Windows may substitute a similar-looking character without setting
  // used_default, and the path would name another file.
  DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  int length = WideCharToMultiByte(code_page, flags, wide, -1, nullptr, 0, nullptr, check);
  // The length includes the terminator, dropped below; a failed conversion leaves one character
  // here and so returns an empty string.
  std::string text(length > 0 ? size_t(length) : 1, '\0');
  if (length > 0) WideCharToMultiByte(code_page, flags, wide, -1, &text[0], length, nullptr, check);
  text.resize(text.size() - 1);  // the terminator
  if (lossless) *lossless = !used_default;
  return text;
}

std::wstring Widen(const std::string& utf8) {
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(length > 0 ? size_t(length) : 1, L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], length);
  wide.resize(wide.size() - 1);
  return wide;
}

}  // namespace

std::vector<std::string> ToolArguments(int, char**) {
  std::vector<std::string> words;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return words;
  for (int i = 1; i < count; ++i) words.push_back(Narrow(wide[i], CP_UTF8, nullptr));
  LocalFree(wide);
  return words;
}

bool OpenablePath(const std::string& utf8, std::string* path) {
  bool lossless = true;
  *path = Narrow(Widen(utf8).c_str(), CP_ACP, &lossless);
  return lossless;
}

#else

std::vector<std::string> ToolArguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

bool OpenablePath(const std::string& utf8, std::string* path) {
  *path = utf8;
  return true;
}

#endif
