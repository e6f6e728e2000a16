// KD_XMLReader: the engine's pull reader for the small XML subset its data files use (tags
// with attributes, self-closing tags, text between tags, comments, quoted or unquoted values
// with backslash escapes). It loads a whole file, hands out one element per call and builds
// no tree. No entities, CDATA, namespaces or byte-order mark; bytes are taken as they are.
//
// A reader belongs to one thread at a time and keeps no global state. It reports through the
// DataSource it was given (standard output when there is none).
#pragma once

#include <stdint.h>

#include "data/data_source.h"

enum {
  KD_XML_TOKEN_SIZE = 4096,      // one token holds at most 4095 characters
  KD_XML_MAX_ATTRIBUTES = 128,   // pairs kept per element
  KD_XML_CONTEXT_LENGTH = 254,   // characters of context shown in a parsing error
};

// One element; owned by the reader and valid until its next ReadElement. The strings point
// into the reader's token buffer.
struct XmlElement {
  const char* name;      // null for a text run
  bool closing;          // an end tag, or a self-closing tag
  bool endTag;           // slash right after "<": an end tag, not a self-closing one
  int32_t attributeCount;
  // A text run has one pair named "DATA" holding the text.
  const char* attributeNames[KD_XML_MAX_ATTRIBUTES];
  const char* attributeValues[KD_XML_MAX_ATTRIBUTES];
};

struct KD_XMLReader {
  char* fileName;        // owned copy of the opened path
  char* text;            // the whole file, owned, followed by a 0 byte
  int32_t size;
  int32_t position;      // next unread byte
  char* token;           // KD_XML_TOKEN_SIZE bytes
  int32_t tokenLength;
  bool tokenOverrun;     // the current token was cut (reported once per token)
  XmlElement element;
  const DataSource* source;  // files and reports; may be null
};

// Prepares an empty reader. The source must outlive the reader.
void KDI_XmlInit(KD_XMLReader* reader, const DataSource* source);

// Loads the file through the source (useSystemFile: as a disk path). False when it cannot be
// read or its first non-blank byte is not "<" (reported as a popup); true also for an empty
// or blank file. Frees any previous file.
bool KDI_XmlOpen(KD_XMLReader* reader, const char* path, bool useSystemFile);

// The same for text already in memory (copied); name is used in reports.
bool KDI_XmlOpenText(KD_XMLReader* reader, const char* name, const char* text, int32_t size);

// The next element, or null at the end of the text or for a refused tag (call again while
// KDI_XmlAtEnd is false).
const XmlElement* KDI_XmlReadElement(KD_XMLReader* reader);

bool KDI_XmlAtEnd(const KD_XMLReader* reader);

// Frees the text, the token buffer and the name; the reader can be opened again.
void KDI_XmlClose(KD_XMLReader* reader);
