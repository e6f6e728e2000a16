// Dataman databases: the two-level file shape, its case rules, text pairs, stray elements and
// the registry that keeps every file, loaded or not, once per run.
#include <gtest/gtest.h>

#include <string>

#include "data/dataman.h"
#include "data_test_source.h"

namespace {

class DataDataman : public ::testing::Test {
 protected:
  void SetUp() override { KDI_DatamanInitRegistry(&registry_, memory_.source()); }
  void TearDown() override { KDI_DatamanFreeRegistry(&registry_); }

  DatamanDatabase* Load(const std::string& content) {
    memory_.AddFile("res://test.xml", content);
    return KDI_DatamanGetDatabase(&registry_, "res://test.xml");
  }

  // The database as text: "ARRAY[node(k=v,k=v) node()]" per array, nodes without id as "-".
  static std::string Dump(const DatamanDatabase* database) {
    std::string out;
    for (int32_t a = 0; a < KDI_DatamanGetArrayCount(database); ++a) {
      const DatamanArray* array = KDI_DatamanGetArray(database, a);
      if (!out.empty()) out += " ";
      out += std::string(array->id ? array->id : "-") + "[";
      for (int32_t n = 0; n < KDI_DatamanGetNodeCount(array); ++n) {
        const DatamanNode* node = KDI_DatamanGetNode(array, n);
        out += std::string(n ? " " : "") + (node->id ? node->id : "-") + "(";
        for (int32_t p = 0; p < node->pairCount; ++p) {
          out += std::string(p ? "," : "") + node->pairs[p].name + "=" + node->pairs[p].value;
        }
        out += ")";
      }
      out += "]";
    }
    return out;
  }

  kalde_test::MemoryDataSource memory_;
  DatamanRegistry registry_;
};

TEST_F(DataDataman, ProgXmlShapedFile) {
  DatamanDatabase* database = Load(
      "<?xml version=\"1.0\"?>\n"
      "<DATA>\n"
      "  <!-- shipped settings -->\n"
      "  <array id=\"PARAMETERS\">\n"
      "    <node id=\"APPLICATION\" program_id=\"demo\" name=\"Demo Game\" fps_limit=\"60\"\n"
      "          features=\"AUTOSCALE,SHOW_FPS\" packages=\"base,@res>=1024x*:hires\"/>\n"
      "    <node id=\"DEVELOPER\" developer_mode=\"1\" logging=\"true\"/>\n"
      "  </array>\n"
      "  <array id=\"VARIANTS\">\n"
      "    <node id=\"WINDOWS\" renderer_implementation=\"gfx_d3d8\" />\n"
      "    <node id=\"WINDOWS/LARGE\" resolutions=\"1024x768,*\"></node>\n"
      "    <node id=\"ANDROID\" />\n"
      "  </array>\n"
      "</DATA>\n");
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(KDI_DatamanGetArrayCount(database), 2);
  const DatamanArray* parameters = KDI_DatamanFindArray(database, "PARAMETERS");
  const DatamanArray* variants = KDI_DatamanFindArray(database, "VARIANTS");
  ASSERT_NE(parameters, nullptr);
  ASSERT_NE(variants, nullptr);
  EXPECT_EQ(KDI_DatamanFindArray(database, "parameters"), nullptr);  // array ids are exact

  const DatamanNode* application = KDI_DatamanFindNode(parameters, "APPLICATION");
  ASSERT_NE(application, nullptr);
  EXPECT_STREQ(KDI_DatamanGetValue(application, "id"), "APPLICATION");  // id is a pair too
  EXPECT_STREQ(KDI_DatamanGetValue(application, "packages"), "base,@res>=1024x*:hires");
  EXPECT_STREQ(KDI_DatamanGetNodeValue(parameters, "APPLICATION", "name"), "Demo Game");
  EXPECT_EQ(KDI_DatamanGetValue(application, "Name"), nullptr);
  EXPECT_STREQ(KDI_DatamanGetNodeValue(parameters, "DEVELOPER", "logging"), "true");
  EXPECT_EQ(KDI_DatamanGetNodeValue(parameters, "MISSING", "logging"), nullptr);
  EXPECT_STREQ(KDI_DatamanGetNodeValueAt(variants, 1, "resolutions"), "1024x768,*");
  EXPECT_EQ(KDI_DatamanGetNodeValueAt(variants, 3, "id"), nullptr);
  EXPECT_EQ(KDI_DatamanGetNodeCount(variants), 3);  // a start tag with its end tag is one node

  ASSERT_EQ(memory_.reports().size(), 1u);
  EXPECT_EQ(memory_.reports()[0], "log:0:2 Arrays loaded with total 5 nodes.\n");
}

TEST_F(DataDataman, DeveloperXmlShapedFileWithText) {
  DatamanDatabase* database = Load(
      "<?xml version=\"1.0\"?>\r\n<DATA>\r\n"
      "\t<array id=\"PARAMETERS\">\r\n"
      "\t\t<node id=\"DEVELOPER\" developer_mode=\"t\" console_toggle_key=\"f\">  notes \r\n</node>\r\n"
      "\t</array>\r\n</DATA>\r\n");
  EXPECT_EQ(Dump(database), "PARAMETERS[DEVELOPER(id=DEVELOPER,developer_mode=t,console_toggle_key=f,DATA=  notes \r\n)]");
  EXPECT_EQ(memory_.reports().size(), 1u);
}

TEST_F(DataDataman, FileShapesAndCaseRules) {
  const struct {
    const char* title;
    const char* content;
    const char* dump;
    const char* report;  // one expected popup, or null for none
  } cases[] = {
      {"without declaration the first array is lost",
       "<array id=\"A\"><node id=\"a\"/></array><array id=\"B\"><node id=\"b\"/></array>\n", "B[b(id=b)]", nullptr},
      {"top-level array name in any case, other elements ignored",
       "<?xml?><DATA><ARRAY ID=\"x\"><node id=\"n\"/></array><node id=\"top\"/><other/><Array><node/></array></DATA>\n",
       "x[n(id=n)] -[-()]", nullptr},
      {"node id attribute in any case, the last wins",
       "<?xml?><DATA><array id=\"A\"><node ID=\"one\" Id=\"two\" v=\"1\"/></array></DATA>\n", "A[two(ID=one,Id=two,v=1)]",
       nullptr},
      {"two arrays with the same id are both kept",
       "<?xml?><DATA><array id=\"A\"><node id=\"first\"/></array><array id=\"A\"><node id=\"second\"/></array></DATA>\n",
       "A[first(id=first)] A[second(id=second)]", nullptr},
      {"inside an array names are exact: Node is stray",
       "<?xml?><DATA><array id=\"A\"><Node id=\"n\"/><node id=\"m\"/></array></DATA>\n", "A[m(id=m)]",
       "popup:1:Dataman: in 'res://test.xml' is expecting to find two three types of elements inside root: 'array' and "
       "'node'. 'Node' is not one of them."},
      {"text directly inside an array is stray with no name",
       "<?xml?><DATA><array id=\"A\">loose<node id=\"n\"/></array></DATA>\n", "A[n(id=n)]",
       "popup:1:Dataman: in 'res://test.xml' is expecting to find two three types of elements inside root: 'array' and "
       "'node'. '' is not one of them."},
      {"input ending right after a node start tag",
       "<?xml?><DATA><array id=\"A\"><node id=\"a\"/><node id=\"last\">\n", "A[a(id=a) last(id=last)]",
       "popup:1:Dataman error parsing file 'res://test.xml' after node #2 with id 'last'.\n"},
      // A self-closing node followed by text used to lose the node after the text.
      {"text after a self-closing node keeps the next node",
       "<?xml?><DATA><array id=\"A\"><node id=\"a\"/>stray\n<node id=\"b\"/></array></DATA>\n",
       "A[a(id=a,DATA=stray\n) b(id=b)]", nullptr},
      // Text after a comment is read together with the end tag that follows it.
      {"text after a comment inside a node keeps the next node",
       "<?xml?><DATA><array id=\"A\"><node id=\"a\"><!-- note -->text</node>\n<node id=\"b\"/></array></DATA>\n",
       "A[a(id=a,DATA=text</node>) b(id=b)]", nullptr},
      {"text then its end tag then the next node",
       "<?xml?><DATA><array id=\"A\"><node id=\"a\">text<!-- c --></node><node id=\"b\"/></array></DATA>\n",
       "A[a(id=a,DATA=text) b(id=b)]", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    kalde_test::MemoryDataSource memory;
    memory.AddFile("res://test.xml", c.content);
    DatamanRegistry registry;
    KDI_DatamanInitRegistry(&registry, memory.source());
    EXPECT_EQ(Dump(KDI_DatamanGetDatabase(&registry, "res://test.xml")), c.dump);
    int popups = 0;
    for (const auto& report : memory.reports()) popups += report.rfind("popup:", 0) == 0;
    EXPECT_EQ(popups, c.report ? 1 : 0);
    if (c.report) {
      EXPECT_EQ(memory.CountReports(c.report), 1);
    }
    KDI_DatamanFreeRegistry(&registry);
  }
}

// The lost first array of a file without a declaration is named in the log, so a game maker finds it.
TEST_F(DataDataman, FileWithoutDeclarationNamesTheSkippedArray) {
  DatamanDatabase* database = Load("<array id=\"A\"><node id=\"a\"/></array><array id=\"B\"/>\n");
  ASSERT_NE(database, nullptr);
  int warnings = 0;
  for (const auto& report : memory_.reports())
    warnings += report.find("'res://test.xml' has no XML declaration, so its first array 'A' is skipped.") !=
                std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(DataDataman, LookupsByIdAndIndex) {
  DatamanDatabase* database = Load(
      "<?xml?><DATA><array><node v=\"no id\"/><node id=\"x\" v=\"1\" v=\"2\"/></array>"
      "<array id=\"B\"/><array id=\"A\"></array></DATA>\n");
  // <array id="B"/> is self-closing, so it opens no array.
  EXPECT_EQ(KDI_DatamanGetArrayCount(database), 2);
  const DatamanArray* unnamed = KDI_DatamanFindArray(database, nullptr);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed, KDI_DatamanGetArray(database, 0));
  EXPECT_EQ(KDI_DatamanFindArray(database, "A"), KDI_DatamanGetArray(database, 1));
  EXPECT_EQ(KDI_DatamanGetArray(database, 2), nullptr);
  EXPECT_EQ(KDI_DatamanGetArray(database, -1), nullptr);
  EXPECT_EQ(KDI_DatamanFindNode(unnamed, nullptr), nullptr);  // nodes without id never match
  EXPECT_STREQ(KDI_DatamanGetNodeValue(unnamed, "x", "v"), "1");  // the first pair wins
  EXPECT_EQ(KDI_DatamanGetNode(unnamed, 2), nullptr);
  EXPECT_EQ(KDI_DatamanFindArray(nullptr, "A"), nullptr);
  EXPECT_EQ(KDI_DatamanGetValue(nullptr, "v"), nullptr);
}

TEST_F(DataDataman, RegistryKeepsEveryFileOnce) {
  memory_.AddFile("res://prog.xml", "<?xml?><DATA><array id=\"A\"><node id=\"n\"/></array></DATA>\n");
  DatamanDatabase* prog = KDI_DatamanGetDatabase(&registry_, "res://prog.xml");
  EXPECT_EQ(KDI_DatamanGetDatabase(&registry_, "res://PROG.XML"), prog);
  EXPECT_EQ(KDI_DatamanGetArrayCount(prog), 1);

  DatamanDatabase* text = KDI_DatamanGetDatabase(&registry_, "res://a.txt");
  EXPECT_EQ(KDI_DatamanGetDatabase(&registry_, "res://a.txt"), text);
  EXPECT_EQ(KDI_DatamanGetArrayCount(text), 0);
  EXPECT_EQ(memory_.CountReports("popup:1:Unknown database file type 'res://a.txt'.\nSupported formats are: .xml"), 1);

  DatamanDatabase* missing = KDI_DatamanGetDatabase(&registry_, "res://missing.xml");
  EXPECT_EQ(KDI_DatamanGetDatabase(&registry_, "res://Missing.XML"), missing);
  EXPECT_EQ(memory_.CountReports("popup:1:KD_XML Array File 'res://missing.xml' not found!\n"), 1);

  EXPECT_EQ(KDI_DatamanGetArrayCount(KDI_DatamanGetDatabase(&registry_, "a.x")), 0);  // too short: silent

  // Each file was read once; the wrong type and the short name were never read.
  const std::vector<std::string> expected = {"res://prog.xml", "res://missing.xml"};
  EXPECT_EQ(memory_.loads(), expected);
  EXPECT_EQ(memory_.reports().size(), 3u);
}

TEST_F(DataDataman, ManyArraysAndNodesGrowTheLists) {
  std::string content = "<?xml?><DATA>";
  for (int a = 0; a < 40; ++a) {
    content += "<array id=\"a" + std::to_string(a) + "\">";
    for (int n = 0; n < 70; ++n) content += "<node id=\"n" + std::to_string(n) + "\" v=\"" + std::to_string(a * n) + "\"/>";
    content += "</array>";
  }
  DatamanDatabase* database = Load(content + "</DATA>\n");
  ASSERT_EQ(KDI_DatamanGetArrayCount(database), 40);
  EXPECT_STREQ(KDI_DatamanGetNodeValue(KDI_DatamanFindArray(database, "a39"), "n69", "v"), "2691");
  EXPECT_EQ(memory_.CountReports("40 Arrays loaded with total 2800 nodes."), 1);
}

}  // namespace
