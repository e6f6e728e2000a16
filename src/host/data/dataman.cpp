/*
 * Parses an XML file into arrays of nodes of name and value pairs, and answers lookups over them
 * by scanning in file order. A registry lookup that misses stores a new database and loads it at
 * once. Loading drives a single XML reader: the outer loop looks for array start tags, and the
 * content reader takes over from each one, appending nodes until that array ends. Tag texts are
 * copied as they are read, so the finished tree owns its strings and does not need the reader.
 * Freeing walks the same tree from the inside out.
 */
#include "data/dataman.h"

#include <cstdlib>
#include <cstring>

#include "data/name_ends.h"
#include "data/xml_reader.h"
#include "kalde/log_level.h"

namespace {

const int32_t kFirstCapacity = 32;

// Null stays null, so a missing id remains distinct from an empty one; the array lookup with a
// null id depends on that. The database owns the copy and frees it with the rest of the tree.
char* CopyText(const char* text) { return text ? strdup(text) : nullptr; }

char LowerAscii(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Folds only A to Z, so other bytes must match exactly. Two null strings do not count as equal.
bool EqualsIgnoringCase(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
  }
  // At least one text has ended here, so this holds only when both have: "ab" against "abc"
  // compares the terminator with 'c' and fails.
  return *a == *b;
}

// Exact letter case. Text elements have a null name and so match nothing.
bool NameIs(const XmlElement* element, const char* name) { return element->name && strcmp(element->name, name) == 0; }

// Makes room for one more item: capacity 32 at first, then doubled.
template <typename T>
bool Reserve(T** items, int32_t count, int32_t* capacity) {
  if (count < *capacity) return true;
  int32_t grown = *capacity > 0 ? *capacity * 2 : kFirstCapacity;
  // With a null list this allocates the first block. Growing may move the items, so a pointer to
  // an array or node must not be held across a later append to the same list.
  T* moved = static_cast<T*>(realloc(*items, sizeof(T) * static_cast<size_t>(grown)));
  // A failed realloc leaves the old block alone, and the list keeps its items and capacity.
  if (!moved) return false;
  *items = moved;
  *capacity = grown;
  return true;
}

// The value of the attribute named `name` in any letter case: the first or the last match.
const char* AttributeIgnoringCase(const XmlElement* element, const char* name, bool lastWins) {
  const char* found = nullptr;
  for (int32_t i = 0; i < element->attributeCount; ++i) {
    if (!EqualsIgnoringCase(element->attributeNames[i], name)) continue;
    found = element->attributeValues[i];
    if (!lastWins) break;
  }
  return found;
}

DatamanArray* AppendArray(DatamanDatabase* database, const XmlElement* start) {
  if (!Reserve(&database->arrays, database->arrayCount, &database->arrayCapacity)) return nullptr;
  DatamanArray* array = &database->arrays[database->arrayCount++];
  // The slot comes from realloc and holds arbitrary bytes; zero counts and capacities are what
  // make the first node append allocate its block.
  memset(array, 0, sizeof *array);
  // The first spelling wins for arrays: id="a" ID="b" gives "a". Nodes take the last one instead.
  array->id = CopyText(AttributeIgnoringCase(start, "id", false));
  return array;
}

// One node from a start or self-closing tag, with room for a "DATA" pair after its attributes.
DatamanNode* AppendNode(DatamanArray* array, const XmlElement* tag) {
  if (!Reserve(&array->nodes, array->nodeCount, &array->nodeCapacity)) return nullptr;
  DatamanNode* node = &array->nodes[array->nodeCount++];
  memset(node, 0, sizeof *node);
  node->id = CopyText(AttributeIgnoringCase(tag, "id", true));
  // The extra slot is the one AppendText fills. It also keeps the request above zero bytes for a
  // tag without attributes.
  node->pairs = static_cast<DatamanPair*>(calloc(static_cast<size_t>(tag->attributeCount) + 1, sizeof(DatamanPair)));
  // Out of memory leaves a node with its id but no pairs; pairCount is still 0, so lookups and
  // freeing skip the pair list.
  if (!node->pairs) return node;
  for (int32_t i = 0; i < tag->attributeCount; ++i) {
    node->pairs[i].name = CopyText(tag->attributeNames[i]);
    node->pairs[i].value = CopyText(tag->attributeValues[i]);
  }
  node->pairCount = tag->attributeCount;
  return node;
}

// Uses up the spare slot without a bounds check, so it may run at most once per node. With two
// attributes the text lands at index 2 and the count becomes 3. An attribute itself named "DATA"
// comes earlier and wins a lookup.
void AppendText(DatamanNode* node, const char* text) {
  if (!node->pairs) return;
  node->pairs[node->pairCount].name = CopyText("DATA");
  node->pairs[node->pairCount].value = CopyText(text);
  ++node->pairCount;
}

// State shared by all arrays of one load. nodesCreated runs across the whole file and counts node
// tags, even one whose node could not be allocated; the parse error and the final summary print
// it.
struct Loader {
  KD_XMLReader* reader;
  DatamanDatabase* database;
  const DataSource* source;
  int32_t nodesCreated;
};

// Reads the content of one array up to its end tag or the end of the input.
void ReadArrayContent(Loader* loader, DatamanArray* array) {
  KD_XMLReader* reader = loader->reader;
  const XmlElement* pending = nullptr;
  while (true) {
    // An element read ahead while finishing a node is handled before anything new is read, so none
    // is lost.
    const XmlElement* element = pending ? pending : KDI_XmlReadElement(reader);
    pending = nullptr;
    if (!element) {
      // A null element ends the array only at the end of the input; otherwise reading simply goes
      // on.
      if (KDI_XmlAtEnd(reader)) return;
      continue;
    }
    if (!NameIs(element, "array") && !NameIs(element, "node")) {
      KDI_DataReport(loader->source, KD_LOG_WARNING, true,
                     "Dataman: in '%s' is expecting to find two three types of elements inside root: 'array' and "
                     "'node'. '%s' is not one of them.",
                     loader->database->fileName, element->name ? element->name : "");
    } else if (NameIs(element, "array")) {
      if (element->closing) return;
    } else if (!element->endTag) {
      DatamanNode* node = AppendNode(array, element);
      ++loader->nodesCreated;
      // Looks one element ahead, because a node's text arrives as a separate element after its
      // tag. For a node without text this is often its end tag, which goes round as pending and is
      // then ignored.
      const XmlElement* next = KDI_XmlReadElement(reader);
      if (!next) {
        // Unlike a null at the top of the loop, this one ends the array at once. Nodes read so far
        // are kept.
        KDI_DataReport(loader->source, KD_LOG_WARNING, true, "Dataman error parsing file '%s' after node #%d with id '%s'.\n",
                       loader->database->fileName, loader->nodesCreated, node && node->id ? node->id : "");
        return;
      }
      // A nameless element is text, held in its first attribute value. For <node id="a">hi</node>
      // the pairs become id="a" and DATA="hi", and the end tag is dropped below.
      if (!next->name) {
        if (node) AppendText(node, next->attributeValues[0]);
        // The text is followed by the node's end tag. Anything else (the next node after a
        // self-closing one, or after stray text) is kept and read as usual.
        next = KDI_XmlReadElement(reader);
        if (next && next->endTag && NameIs(next, "node")) next = nullptr;
      }
      pending = next;
    }
    // The input may already be used up while a read-ahead element still waits, so the end counts
    // only when nothing is pending.
    if (!pending && KDI_XmlAtEnd(reader)) return;
  }
}

}  // namespace

bool KDI_DatamanLoadDatabase(DatamanDatabase* database, const char* fileName, const DataSource* source) {
  if (!fileName) return false;
  // Comparing pointers, not texts, keeps a caller that passes the database's own name from having
  // it freed before it is copied.
  if (database->fileName != fileName) {
    free(database->fileName);
    database->fileName = CopyText(fileName);
  }
  if (strlen(fileName) < 4) return false;
  if (!KDI_EndsWithIgnoringCase(fileName, ".xml")) {
    KDI_DataReport(source, KD_LOG_WARNING, true, "Unknown database file type '%s'.\nSupported formats are: .xml",
                   fileName);
    return false;
  }

  KD_XMLReader reader;
  KDI_XmlInit(&reader, source);
  if (!KDI_XmlOpen(&reader, fileName, false)) {
    KDI_DataReport(source, KD_LOG_WARNING, true, "KD_XML Array File '%s' not found!\n", fileName);
    return false;
  }

  Loader loader{&reader, database, source, 0};
  // The declaration and the root's start tag are skipped unread. Files written without a declaration
  // lose their first array this way, which existing games may count on; say so rather than change it.
  for (int skipped = 0; skipped < 2; ++skipped) {
    const XmlElement* element = KDI_XmlReadElement(&reader);
    if (element && element->name && !element->closing && EqualsIgnoringCase(element->name, "array")) {
      const char* id = AttributeIgnoringCase(element, "id", false);
      KDI_DataReport(source, KD_LOG_WARNING, false,
                     "Dataman: '%s' has no XML declaration, so its first array '%s' is skipped.\n", fileName,
                     id ? id : "");
    }
  }
  // Whatever lies between arrays, including the nodes of a skipped first array, is passed over
  // until the next array start tag.
  while (!KDI_XmlAtEnd(&reader)) {
    const XmlElement* element = KDI_XmlReadElement(&reader);
    if (!element || !element->name || element->closing || !EqualsIgnoringCase(element->name, "array")) continue;
    DatamanArray* array = AppendArray(database, element);
    if (!array) break;
    // The array pointer stays valid during this call, since only the array's own node list grows
    // there.
    ReadArrayContent(&loader, array);
  }
  KDI_XmlClose(&reader);
  database->loaded = true;

  KDI_DataReport(source, KD_LOG_INFO, false, "%d Arrays loaded with total %d nodes.\n", database->arrayCount,
                 loader.nodesCreated);
  return true;
}

// Frees the contents but not the struct, which the registry allocates and frees itself. Zeroing it
// at the end makes a second call harmless.
void KDI_DatamanFreeDatabase(DatamanDatabase* database) {
  if (!database) return;
  for (int32_t a = 0; a < database->arrayCount; ++a) {
    DatamanArray* array = &database->arrays[a];
    for (int32_t n = 0; n < array->nodeCount; ++n) {
      DatamanNode* node = &array->nodes[n];
      for (int32_t p = 0; p < node->pairCount; ++p) {
        free(node->pairs[p].name);
        free(node->pairs[p].value);
      }
      free(node->pairs);
      free(node->id);
    }
    free(array->nodes);
    free(array->id);
  }
  free(database->arrays);
  free(database->fileName);
  memset(database, 0, sizeof *database);
}

void KDI_DatamanInitRegistry(DatamanRegistry* registry, const DataSource* source) {
  memset(registry, 0, sizeof *registry);
  registry->source = source;
}

// Leaves an empty registry with the same source, ready to load files again.
void KDI_DatamanFreeRegistry(DatamanRegistry* registry) {
  for (int32_t i = 0; i < registry->count; ++i) {
    KDI_DatamanFreeDatabase(registry->databases[i]);
    free(registry->databases[i]);
  }
  free(registry->databases);
  const DataSource* source = registry->source;
  KDI_DatamanInitRegistry(registry, source);
}

DatamanDatabase* KDI_DatamanGetDatabase(DatamanRegistry* registry, const char* fileName) {
  if (!registry || !fileName) return nullptr;
  for (int32_t i = 0; i < registry->count; ++i) {
    // Names are compared as plain text: "Data/A.xml" finds "data/a.xml", but "./data/a.xml" gets a
    // database of its own.
    if (EqualsIgnoringCase(registry->databases[i]->fileName, fileName)) return registry->databases[i];
  }
  // Room is made before the database is allocated, so a failure here leaves nothing to release.
  // The list holds pointers, so growing it does not move databases already handed out.
  if (!Reserve(&registry->databases, registry->count, &registry->capacity)) return nullptr;
  DatamanDatabase* database = static_cast<DatamanDatabase*>(calloc(1, sizeof(DatamanDatabase)));
  if (!database) return nullptr;
  database->fileName = CopyText(fileName);
  registry->databases[registry->count++] = database;
  KDI_DatamanLoadDatabase(database, fileName, registry->source);
  return database;
}

const DatamanArray* KDI_DatamanFindArray(const DatamanDatabase* database, const char* id) {
  if (!database) return nullptr;
  for (int32_t i = 0; i < database->arrayCount; ++i) {
    const DatamanArray* array = &database->arrays[i];
    if (id ? (array->id && strcmp(array->id, id) == 0) : !array->id) return array;
  }
  return nullptr;
}

int32_t KDI_DatamanGetArrayCount(const DatamanDatabase* database) { return database ? database->arrayCount : 0; }

const DatamanArray* KDI_DatamanGetArray(const DatamanDatabase* database, int32_t index) {
  if (!database || index < 0 || index >= database->arrayCount) return nullptr;
  return &database->arrays[index];
}

const DatamanNode* KDI_DatamanFindNode(const DatamanArray* array, const char* id) {
  if (!array || !id) return nullptr;
  for (int32_t i = 0; i < array->nodeCount; ++i) {
    const DatamanNode* node = &array->nodes[i];
    if (node->id && strcmp(node->id, id) == 0) return node;
  }
  return nullptr;
}

int32_t KDI_DatamanGetNodeCount(const DatamanArray* array) { return array ? array->nodeCount : 0; }

const DatamanNode* KDI_DatamanGetNode(const DatamanArray* array, int32_t index) {
  if (!array || index < 0 || index >= array->nodeCount) return nullptr;
  return &array->nodes[index];
}

// Attributes are stored as pairs with their original spelling, the id included, so "id" can be
// asked for like any other name.
const char* KDI_DatamanGetValue(const DatamanNode* node, const char* name) {
  if (!node || !name) return nullptr;
  for (int32_t i = 0; i < node->pairCount; ++i) {
    if (node->pairs[i].name && strcmp(node->pairs[i].name, name) == 0) return node->pairs[i].value;
  }
  return nullptr;
}

// A missing node passes through as null, so the caller cannot tell it from a missing name.
const char* KDI_DatamanGetNodeValue(const DatamanArray* array, const char* nodeId, const char* name) {
  return KDI_DatamanGetValue(KDI_DatamanFindNode(array, nodeId), name);
}

const char* KDI_DatamanGetNodeValueAt(const DatamanArray* array, int32_t nodeIndex, const char* name) {
  return KDI_DatamanGetValue(KDI_DatamanGetNode(array, nodeIndex), name);
}
