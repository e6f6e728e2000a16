#include "data/xml_reader.h"

#include <cstdlib>
#include <cstring>

#include "data/name_ends.h"
#include "kalde/log_level.h"

namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

const char* FileNameOf(const KD_XMLReader* reader) { return reader->fileName ? reader->fileName : ""; }

// A markup problem at the byte at `offset`, shown as `shown` with the text that follows it.
void ReportParsingError(const KD_XMLReader* reader, const char* reason, char shown, int32_t offset) {
  int line = 0;
  for (int32_t i = 0; i < reader->position && i < reader->size; ++i) {
    if (reader->text[i] == '\n') ++line;
  }
  char context[KD_XML_CONTEXT_LENGTH + 1];
  int32_t available = offset < reader->size ? reader->size - offset : 0;
  int32_t length = available < KD_XML_CONTEXT_LENGTH ? available : KD_XML_CONTEXT_LENGTH;
  if (length > 0) memcpy(context, reader->text + offset, static_cast<size_t>(length));
  context[length > 0 ? length : 0] = 0;
  KDI_DataReport(reader->source, KD_LOG_WARNING, true,
                 "Parsing error (%s) around line %d in KD_XML '%s'. Unexpected character '%c' (%x) at:\n'%s'\n",
                 reason, line, FileNameOf(reader), shown, static_cast<unsigned char>(shown), context);
}

void ClearToken(KD_XMLReader* reader) {
  reader->tokenLength = 0;
  reader->token[0] = 0;
}

// Appends one byte unless the token is full. Every append goes through here, so the token
// buffer can never be written past its end.
bool Append(KD_XMLReader* reader, char ch) {
  if (reader->tokenLength >= KD_XML_TOKEN_SIZE - 1) return false;
  reader->token[reader->tokenLength++] = ch;
  reader->token[reader->tokenLength] = 0;
  return true;
}

// An overlong text, quoted run or tag is cut at the buffer size and reported once per token
// (one report per dropped byte would bury the log and the developer in popups).
void AppendOrReportOverrun(KD_XMLReader* reader, char ch) {
  if (Append(reader, ch) || reader->tokenOverrun) return;
  reader->tokenOverrun = true;
  ReportParsingError(reader, "buffer overrun", ' ', reader->position - 1);
}

void DropLast(KD_XMLReader* reader) {
  if (reader->tokenLength > 0) reader->token[--reader->tokenLength] = 0;
}

bool TokenIsBlank(const KD_XMLReader* reader) {
  for (int32_t i = 0; i < reader->tokenLength; ++i) {
    if (!IsBlank(reader->token[i])) return false;
  }
  return true;
}

// Skips a comment whose "<!--" was just collected, from `from` up to and including "-->".
void SkipComment(KD_XMLReader* reader, int32_t from) {
  const char* text = reader->text;
  for (int32_t p = from; p < reader->size; ++p) {
    if (p + 2 < reader->size && text[p] == '-' && text[p + 1] == '-' && text[p + 2] == '>') {
      reader->position = p + 3;
      return;
    }
    if (p + 2 < reader->size && text[p] == '<' && text[p + 1] == '!' && text[p + 2] == '-') {
      reader->position = p + 1;
      ReportParsingError(reader, "New comment block start within a comment block.", '<', p);
    }
  }
  reader->position = reader->size;
  ReportParsingError(reader, "Comment block not ended properly.", ' ', reader->size);
}

// Collects the next token: a tag from "<" to ">" with its whitespace normalised, or a text run
// up to the next "<". False at the end of the text; a partly collected token is dropped.
bool NextToken(KD_XMLReader* reader) {
  ClearToken(reader);
  reader->tokenOverrun = false;
  bool inQuote = false;
  bool inTag = false;
  // The last two bytes of the quoted run, kept apart from the token so that a cut token
  // cannot hide the closing quote.
  char quoteLast = 0;
  char quoteBeforeLast = 0;

  while (reader->position < reader->size) {
    char ch = reader->text[reader->position++];

    if (inQuote) {
      bool escaped = quoteLast == '\\' && quoteBeforeLast != '\\';
      AppendOrReportOverrun(reader, ch);
      if (ch == '"' && !escaped) inQuote = false;
      quoteBeforeLast = quoteLast;
      quoteLast = ch;
      continue;
    }
    if (ch == '"') {
      // Inside quotes "<" and ">" mean nothing, in text and in tags alike.
      AppendOrReportOverrun(reader, ch);
      inQuote = true;
      quoteLast = ch;
      quoteBeforeLast = 0;
      continue;
    }

    if (!inTag) {
      if (ch == '<') {
        if (!TokenIsBlank(reader)) {
          --reader->position;  // the "<" starts the next token
          return true;
        }
        ClearToken(reader);
        Append(reader, '<');
        inTag = true;
        continue;
      }
      if (ch == '>') ReportParsingError(reader, "not expecting '>'", ch, reader->position - 1);
      AppendOrReportOverrun(reader, ch);
      continue;
    }

    // Inside a tag: one space between parts, none around "=" or before ">".
    if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
    char last = reader->tokenLength > 0 ? reader->token[reader->tokenLength - 1] : 0;
    if (ch == ' ' && (reader->tokenLength == 0 || last == ' ' || last == '<' || last == '=')) continue;
    if (last == '<') {
      if (ch == '<') ReportParsingError(reader, "not expecting another '<'", ch, reader->position - 1);
      if (ch == '>') ReportParsingError(reader, "not expecting '<' yet", ch, reader->position - 1);
    }
    if (ch == '>') {
      int32_t length = reader->tokenLength;
      if (length >= 2 && reader->token[length - 2] == ' ' && reader->token[length - 1] == '/') {
        reader->token[length - 2] = '/';
        reader->token[length - 1] = '>';
        return true;
      }
      if (last == ' ') {
        reader->token[length - 1] = '>';
        return true;
      }
    }
    if (reader->tokenLength > 3 && memcmp(reader->token + reader->tokenLength - 4, "<!--", 4) == 0) {
      // A comment between tags yields nothing: the reader stays in the tag state.
      SkipComment(reader, reader->position - 1);
      reader->tokenLength -= 4;
      reader->token[reader->tokenLength] = 0;
      continue;
    }
    if (ch == '=' && last == ' ') DropLast(reader);
    AppendOrReportOverrun(reader, ch);
    // A tag cut at the buffer size ends here too, without its ">".
    if (ch == '>') return true;
  }
  return false;
}

void UnescapeInPlace(char* value) {
  char* out = value;
  const char* in = value;
  while (*in) {
    if (*in != '\\') {
      *out++ = *in++;
      continue;
    }
    char next = in[1];
    if (next == 0) break;  // a lone backslash at the end is dropped
    switch (next) {
      case 'n': *out++ = '\n'; break;
      case 'r': *out++ = '\r'; break;
      case 't': *out++ = '\t'; break;
      case '"': *out++ = '"'; break;
      case '\\': *out++ = '\\'; break;
      default: break;  // an unknown escape drops both bytes
    }
    in += 2;
  }
  *out = 0;
}

// Parses the name="value" pairs after the tag name. Every scan stops at the end of the token,
// which matters for a tag that was cut and lost its ">". False for a pair without "=".
bool ReadAttributes(KD_XMLReader* reader, XmlElement* element, char* cursor) {
  bool limitReported = false;
  while (*cursor && *cursor != '>') {
    if (cursor[0] == '/' && cursor[1] == '>') {
      element->closing = true;
      break;
    }
    if (element->attributeCount == KD_XML_MAX_ATTRIBUTES) {
      // Further pairs are ignored; only a self-closing end still counts.
      if (!limitReported) {
        limitReported = true;
        KDI_DataReport(reader->source, KD_LOG_WARNING, true, "Too many blocks (%d limit) in object '%s' in xml '%s'.\n",
                       KD_XML_MAX_ATTRIBUTES, element->name, FileNameOf(reader));
      }
      if (KDI_EndsWith(cursor, "/>")) element->closing = true;
      break;
    }
    char* equals = strchr(cursor, '=');
    if (!equals) {
      KDI_DataReport(reader->source, KD_LOG_INFO, false, "KD_XMLReader Parsing Error1 at %d/%d\n", reader->position,
                     reader->size);
      return false;
    }
    *equals = 0;
    char* name = cursor;
    char* start = equals + 1;

    char* end = start;
    bool inQuote = false;
    for (; *end; ++end) {
      if (inQuote) {
        bool escaped = end[-1] == '\\' && end[-2] != '\\';
        if (*end == '"' && !escaped) inQuote = false;
      } else if (*end == '"') {
        inQuote = true;
      } else if (*end == ' ' || *end == '>' || (*end == '/' && end[1] == '>')) {
        break;
      }
    }
    char endChar = *end;
    char* next = endChar ? end + 1 : end;
    if (endChar == '/') element->closing = true;
    *end = 0;
    char* value = start;
    if (*value == '"') ++value;
    if (end > value && end[-1] == '"') end[-1] = 0;
    UnescapeInPlace(value);

    element->attributeNames[element->attributeCount] = name;
    element->attributeValues[element->attributeCount] = value;
    ++element->attributeCount;

    if (endChar == '/' || endChar == '>' || endChar == 0) break;
    cursor = next;
  }
  return true;
}

}  // namespace

void KDI_XmlInit(KD_XMLReader* reader, const DataSource* source) {
  memset(reader, 0, sizeof *reader);
  reader->source = source;
}

bool KDI_XmlOpenText(KD_XMLReader* reader, const char* name, const char* text, int32_t size) {
  KDI_XmlClose(reader);
  if (size < 0) size = 0;
  reader->fileName = strdup(name ? name : "");
  reader->text = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
  reader->token = static_cast<char*>(malloc(KD_XML_TOKEN_SIZE));
  if (!reader->fileName || !reader->text || !reader->token) {
    KDI_XmlClose(reader);
    return false;
  }
  if (size > 0) memcpy(reader->text, text, static_cast<size_t>(size));
  reader->text[size] = 0;
  reader->size = size;
  reader->position = 0;
  ClearToken(reader);

  while (reader->position < reader->size && IsBlank(reader->text[reader->position])) ++reader->position;
  if (reader->position < reader->size && reader->text[reader->position] != '<') {
    unsigned char first = static_cast<unsigned char>(reader->text[reader->position]);
    KDI_DataReport(reader->source, KD_LOG_WARNING, true,
                   "First non-whitespace char in XML document needs to be '<'. First char in '%s' is #%d '%c'. "
                   "Note: UTF8 BOM is not supported.\n",
                   reader->fileName, first, static_cast<char>(first));
    KDI_XmlClose(reader);
    return false;
  }
  return true;
}

bool KDI_XmlOpen(KD_XMLReader* reader, const char* path, bool useSystemFile) {
  KDI_XmlClose(reader);
  if (!path || !reader->source || !reader->source->load) return false;
  int32_t size = 0;
  char* data = reader->source->load(reader->source->context, path, useSystemFile, &size);
  if (!data) return false;
  bool opened = KDI_XmlOpenText(reader, path, data, size);
  free(data);
  return opened;
}

const XmlElement* KDI_XmlReadElement(KD_XMLReader* reader) {
  if (!reader->text || reader->position >= reader->size) return nullptr;
  if (!NextToken(reader)) return nullptr;

  XmlElement* element = &reader->element;
  element->name = nullptr;
  element->closing = false;
  element->endTag = false;
  element->attributeCount = 0;

  char* token = reader->token;
  if (token[0] != '<') {
    element->attributeCount = 1;
    element->attributeNames[0] = "DATA";
    element->attributeValues[0] = token;
    return element;
  }

  char* cursor = token + 1;
  if (*cursor == '/') {
    element->closing = true;
    element->endTag = true;
    ++cursor;
  }
  element->name = cursor;
  while (*cursor && *cursor != ' ' && *cursor != '>') ++cursor;
  if (*cursor != ' ') {
    // ">" right after the name, or the end of a tag that was cut: no attributes.
    if (cursor > element->name && cursor[-1] == '/') {
      element->closing = true;
      cursor[-1] = 0;
    }
    *cursor = 0;
    return element;
  }
  *cursor++ = 0;
  // A tag with attributes that ends exactly at the end of the text yields nothing.
  if (reader->position >= reader->size) return nullptr;
  if (!ReadAttributes(reader, element, cursor)) return nullptr;
  return element;
}

bool KDI_XmlAtEnd(const KD_XMLReader* reader) { return reader->position >= reader->size; }

void KDI_XmlClose(KD_XMLReader* reader) {
  free(reader->fileName);
  free(reader->text);
  free(reader->token);
  reader->fileName = nullptr;
  reader->text = nullptr;
  reader->token = nullptr;
  reader->size = 0;
  reader->position = 0;
  reader->tokenLength = 0;
  reader->tokenOverrun = false;
}
