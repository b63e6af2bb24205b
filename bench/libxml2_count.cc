// The libxml2 floor for reading an export: libxml2's SAX2 push parser
// parses the file once in 64 KiB blocks and counts its elements and their
// attributes, with no tree built and nothing kept, and no network access.
//
// Usage: quorvane-libxml2-count FILE
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstdio>
#include <cstring>

namespace {

struct Counts {
  unsigned long long elements = 0;
  unsigned long long attributes = 0;
};

void CountElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int,
                  const xmlChar**, int attribute_count, int, const xmlChar**) {
  auto* counts = static_cast<Counts*>(context);
  ++counts->elements;
  counts->attributes += static_cast<unsigned long long>(attribute_count);
}

// libxml2 reports every error through a callback; the program reports the
// first one itself once parsing stops, so the callback stays quiet.
void IgnoreError(void*, xmlErrorPtr) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvane-libxml2-count FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  LIBXML_TEST_VERSION

  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = CountElement;
  handler.serror = IgnoreError;

  Counts counts;
  xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(&handler, &counts, nullptr, 0, argv[1]);
  if (parser == nullptr) {
    std::fprintf(stderr, "%s: out of memory\n", argv[1]);
    std::fclose(file);
    return 1;
  }
  xmlCtxtUseOptions(parser, XML_PARSE_NONET);

  constexpr int kChunk = 1 << 16;
  static char buffer[kChunk];
  int status = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, kChunk, file);
    if (got < static_cast<std::size_t>(kChunk) && std::ferror(file)) {
      std::perror(argv[1]);
      status = 1;
      break;
    }
    const bool last = got < static_cast<std::size_t>(kChunk);
    if (xmlParseChunk(parser, buffer, static_cast<int>(got), last) != 0 || !parser->wellFormed) {
      const xmlError* error = xmlCtxtGetLastError(parser);
      std::fprintf(stderr, "%s: %s", argv[1],
                   error != nullptr && error->message != nullptr ? error->message
                                                                 : "not well-formed\n");
      status = 1;
      break;
    }
    if (last) break;
  }
  xmlFreeParserCtxt(parser);
  xmlCleanupParser();
  std::fclose(file);
  if (status == 0) std::printf("%llu elements, %llu attributes\n", counts.elements, counts.attributes);
  return status;
}
