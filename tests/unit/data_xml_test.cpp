// The XML reader against a corpus of documents and the element streams they must give.
#include <gtest/gtest.h>

#include <string>

#include "data/xml_reader.h"
#include "data_test_source.h"

namespace {

// Makes control characters visible so expectations stay on one line.
std::string Visible(const char* text) {
  std::string out;
  // Stops at the first zero byte, so text after an embedded zero would not show in a rendered
  // stream.
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out += "\\n";
    else if (*p == '\r') out += "\\r";
    else if (*p == '\t') out += "\\t";
    else out += *p;
  }
  return out;
}

// One element as text: "text" for a run, </name> for an end tag, <name k='v'> for a start tag
// and <name k='v'/> for a self-closing tag.
std::string Render(const XmlElement& element) {
  // A null name marks a text run, whose text is the value of a single attribute named DATA. Both
  // expectations are non-fatal: a wrong shape is recorded, and the run is still rendered from
  // attribute 0.
  if (!element.name) {
    EXPECT_EQ(element.attributeCount, 1);
    EXPECT_STREQ(element.attributeNames[0], "DATA");
    return "\"" + Visible(element.attributeValues[0]) + "\"";
  }
  // Tested before the attributes are read, so attributes on an end tag would not show in the
  // stream.
  if (element.endTag) return "</" + std::string(element.name) + ">";
  std::string out = "<" + std::string(element.name);
  for (int i = 0; i < element.attributeCount; ++i) {
    // Quotes inside a value are not escaped: the declaration's last value renders as
    // encoding='UTF-8"?'.
    out += " " + Visible(element.attributeNames[i]) + "='" + Visible(element.attributeValues[i]) + "'";
  }
  return out + (element.closing ? "/>" : ">");
}

// Reads until the end; a refused tag before the end shows as (none).
std::string ReadAll(KD_XMLReader* reader) {
  std::string out;
  // The guard ends the loop after 100000 reads, so a reader that stops advancing gives a failed
  // comparison instead of a hanging test.
  for (int guard = 0; !KDI_XmlAtEnd(reader) && guard < 100000; ++guard) {
    const XmlElement* element = KDI_XmlReadElement(reader);
    // Null has two meanings. With the input used up, as after trailing blanks or an unterminated
    // comment, the stream is over and nothing is added. With input left, a tag was refused and the
    // loop goes on: "<a b><c/>" gives "(none) <c/>".
    if (!element && KDI_XmlAtEnd(reader)) break;
    if (!out.empty()) out += " ";
    out += element ? Render(*element) : "(none)";
  }
  return out;
}

// One row of the corpus. The document is a std::string because some rows build theirs at run time
// and the reader is given its length.
struct XmlCase {
  const char* title;
  std::string document;
  std::string elements;
  // Texts that must each appear in exactly one report, separated by "|"; empty: no reports.
  const char* reports;
};

// Gives " a0=0 a1=1" for a count of 2. The leading space lets the result follow "<n" directly.
std::string Attributes(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=" + std::to_string(i);
  return out;
}

// The same attributes in the form Render gives them, quoted. The overflow row pairs
// Attributes(129) with RenderedAttributes(128), since the last one is dropped by the reader.
std::string RenderedAttributes(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  return out;
}

std::vector<std::string> Split(const char* list) {
  std::vector<std::string> parts;
  std::string text = list;
  size_t start = 0;
  // An empty list must give no parts at all. One empty part would make the expected report count
  // 1, and an empty text is found in any report. "a|b" gives "a" and "b".
  while (!text.empty()) {
    size_t bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return parts;
}

TEST(DataXml, CorpusGivesExpectedElementStreams) {
  // Several documents end in a newline because a tag with attributes that ends exactly at the end
  // of the file gives nothing, as one row shows. In the overlong rows 4095 bytes of the tag
  // survive: <n v=" takes 6 of them and leaves 4089 q's, while the unquoted <n v= takes 5 and
  // leaves 4090 y's. In "5/9", 5 is the length of "<a b>" and 9 that of the whole document.
  const XmlCase cases[] = {
      {"declaration, root and nodes",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATA>\n  <array id=\"A\">\n    <node id=\"n\" v=\"1\"/>\n  "
       "</array>\n</DATA>\n",
       // The declaration's last value keeps the bytes between its closing quote and ">".
       "<?xml version='1.0' encoding='UTF-8\"?'> <DATA> <array id='A'> <node id='n' v='1'/> </array> </DATA>", ""},
      {"CRLF, tabs and spaces inside a tag give the compact form",
       "<node\tid = \"a\"\r\n\t\tv=\"2\"  />\r\n<node id=\"a\" v=\"2\"/>\r\n", "<node id='a' v='2'/> <node id='a' v='2'/>",
       ""},
      {"spaced name and slash", "<  n  a = 1  / >\n", "<n a='1'/>", ""},
      {"end tag, start tag and self-closing tag without attributes", "<n></n><m/>", "<n> </n> <m/>", ""},
      {"a quoted \"<\" stays inside one text run", "<a>say \"<b>\" now</a>", "<a> \"say \"<b>\" now\" </a>", ""},
      {"quoted \">\" and escaped quote in a value", "<n v=\"a\\\"b>c\" w=x/>\n", "<n v='a\"b>c' w='x'/>", ""},
      {"escapes", "<n v=\"a\\nb\\tc\\r\\\\d\\qe\" w=x\\/>\n",
       // \q drops both bytes; the last value's lone backslash at the end is dropped.
       "<n v='a\\nb\\tc\\r\\de' w='x'/>", ""},
      {"unquoted values end at space, > and />", "<n a=1 b=two/><m c=3>\n", "<n a='1' b='two'/> <m c='3'>", ""},
      {"value and tag", "<n id=\"x\">some text</n>", "<n id='x'> \"some text\" </n>", ""},
      {"text keeps its surrounding whitespace, blank text gives nothing", "<a>\n  hi there \n</a>\n\t<b/>",
       "<a> \"\\n  hi there \\n\" </a> <b/>", ""},
      {"comments between tags give nothing", "<a><!-- one --><!--two-->\n<b/></a>", "<a> <b/> </a>", ""},
      {"text right after a comment is collected with the next tag", "<a><!-- c -->hi<b/></a>",
       "<a> \"hi<b/>\" </a>", ""},
      {"a comment inside a comment is reported", "<!-- a <!-- b --><c/>", "<c/>",
       "New comment block start within a comment block."},
      {"unterminated comment", "<a/><!-- never ends", "<a/>", "Comment block not ended properly."},
      {"attribute without = gives nothing for that element only", "<a b><c/>", "(none) <c/>",
       "log:0:KD_XMLReader Parsing Error1 at 5/9\n"},
      {"tag without attributes ending at the end of the file", "<a/><b/>", "<a/> <b/>", ""},
      {"tag with attributes ending exactly at the end of the file gives nothing", "<a/><b x=\"1\"/>",
       "<a/>", ""},
      {"text after the last tag is never returned", "<a/>tail text", "<a/>", ""},
      {"empty document", "", "", ""},
      {"blank document", " \r\n\t ", "", ""},
      {"stray > in text", "<a/>x>y<b/>", "<a/> \"x>y\" <b/>", "not expecting '>'"},
      {"second < right after <", "<<a/>", "<<a/>", "not expecting another '<'"},
      {"> right after <", "<><b/>", "<> <b/>", "not expecting '<' yet"},
      {"128 attributes are kept without a report", "<n" + Attributes(128) + "/>\n",
       "<n" + RenderedAttributes(128) + "/>", ""},
      {"a 129th attribute is ignored and reported", "<n" + Attributes(129) + "/><m/>",
       "<n" + RenderedAttributes(128) + "/> <m/>", "Too many blocks (128 limit) in object 'n' in xml 'doc.xml'."},
      {"5000-byte text is cut at the token size and reported once", "<a>" + std::string(5000, 'x') + "</a>",
       "<a> \"" + std::string(4095, 'x') + "\" </a>", "buffer overrun"},
      // A tag cut at the token size loses its "/>", so it reads as a start tag.
      {"an overlong quoted value is cut; the next tag still comes", "<n v=\"" + std::string(5000, 'q') + "\"/><m/>",
       "<n v='" + std::string(4095 - 6, 'q') + "'> <m/>", "buffer overrun"},
      {"an overlong unquoted tag loses its > but scans stop at the token end",
       "<n v=" + std::string(5000, 'y') + "/><m/>", "<n v='" + std::string(4095 - 5, 'y') + "'> <m/>",
       "buffer overrun"},
  };

  for (const XmlCase& c : cases) {
    SCOPED_TRACE(c.title);
    // A new source and reader for each row, so the report count below belongs to this document
    // alone.
    kalde_test::MemoryDataSource memory;
    KD_XMLReader reader;
    KDI_XmlInit(&reader, memory.source());
    ASSERT_TRUE(KDI_XmlOpenText(&reader, "doc.xml", c.document.data(), static_cast<int32_t>(c.document.size())));
    std::string stream = ReadAll(&reader);
    EXPECT_EQ(stream, c.elements);
    std::vector<std::string> expected = Split(c.reports);
    // Comparing the counts catches reports that the row does not list, and the loop below checks
    // that each listed text is in exactly one. Neither check is fatal, so the reader is still
    // closed and the remaining rows still run.
    EXPECT_EQ(memory.reports().size(), expected.size());
    for (const std::string& text : expected) EXPECT_EQ(memory.CountReports(text), 1) << text;
    KDI_XmlClose(&reader);
  }
}

TEST(DataXml, ParsingErrorReportShowsLineCharacterAndContext) {
  kalde_test::MemoryDataSource memory;
  KD_XMLReader reader;
  KDI_XmlInit(&reader, memory.source());
  const std::string document = "<a>\n<b/>\nx>" + std::string(300, 'z') + "<c/>";
  ASSERT_TRUE(KDI_XmlOpenText(&reader, "res://doc.xml", document.data(), static_cast<int32_t>(document.size())));
  // The stream is not needed here. Reading to the end makes the reader meet the stray ">" and
  // shows that it is reported once.
  ReadAll(&reader);
  ASSERT_EQ(memory.reports().size(), 1u);
  // 3e is the hexadecimal code of ">". The quoted context starts at that character and holds 254
  // characters: the ">" and 253 of the 300 z's.
  const std::string expected = "popup:1:Parsing error (not expecting '>') around line 2 in KD_XML 'res://doc.xml'. "
                               "Unexpected character '>' (3e) at:\n'>" +
                               std::string(253, 'z') + "'\n";
  EXPECT_EQ(memory.reports()[0], expected);
  KDI_XmlClose(&reader);
}

// The first byte that is not whitespace decides: 0xEF is reported as #239, and the "x" behind two
// spaces and a line break as #120.
TEST(DataXml, OpenRefusesFirstByteOtherThanAngleBracket) {
  const struct {
    const char* title;
    std::string document;
    const char* report;
  } cases[] = {
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF<a/>",
       "popup:1:First non-whitespace char in XML document needs to be '<'. First char in 'doc.xml' is #239 '\xEF'. "
       "Note: UTF8 BOM is not supported.\n"},
      {"text before the first tag", "  \r\nx<a/>",
       "popup:1:First non-whitespace char in XML document needs to be '<'. First char in 'doc.xml' is #120 'x'. "
       "Note: UTF8 BOM is not supported.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    kalde_test::MemoryDataSource memory;
    KD_XMLReader reader;
    KDI_XmlInit(&reader, memory.source());
    EXPECT_FALSE(KDI_XmlOpenText(&reader, "doc.xml", c.document.data(), static_cast<int32_t>(c.document.size())));
    // A refused open must leave the reader in a state where a read gives null, without adding a
    // second report.
    EXPECT_EQ(KDI_XmlReadElement(&reader), nullptr);
    ASSERT_EQ(memory.reports().size(), 1u);
    EXPECT_EQ(memory.reports()[0], c.report);
  }
}

TEST(DataXml, OpenReadsThroughTheSourceAndReopens) {
  kalde_test::MemoryDataSource memory;
  // The "<x/>" behind the first tag is needed: a tag with attributes that ends the file would give
  // nothing. "<two/>" has no attributes and can stand last.
  memory.AddFile("res://one.xml", "<one a=\"1\"/><x/>");
  memory.AddFile("c:/two.xml", "<two/>");
  KD_XMLReader reader;
  KDI_XmlInit(&reader, memory.source());

  EXPECT_FALSE(KDI_XmlOpen(&reader, "res://missing.xml", false));
  EXPECT_TRUE(memory.reports().empty());  // a missing file is the caller's to report

  ASSERT_TRUE(KDI_XmlOpen(&reader, "res://one.xml", false));
  EXPECT_EQ(ReadAll(&reader), "<one a='1'/> <x/>");
  // Reopens the reader without closing it first. The true flag asks for a disk path, which the
  // source records with "direct:" in front.
  ASSERT_TRUE(KDI_XmlOpen(&reader, "c:/two.xml", true));
  EXPECT_STREQ(reader.fileName, "c:/two.xml");
  EXPECT_EQ(ReadAll(&reader), "<two/>");
  KDI_XmlClose(&reader);
  KDI_XmlClose(&reader);  // closing twice is harmless

  // The whole list is compared, so each open must load exactly once, and the failed open counts
  // too.
  const std::vector<std::string> expected = {"res://missing.xml", "res://one.xml", "direct:c:/two.xml"};
  EXPECT_EQ(memory.loads(), expected);
}

}  // namespace
