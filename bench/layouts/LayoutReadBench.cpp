// Layout reading: milliseconds per load of a generated 2,000-node layout with
// nodes built, against a pass that only decodes the same bytes.
#include "GXBTestSupport.h"

#include "gxext/layout/GXBReader.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"

#include "gx/GXObject.h"

#include <benchmark/benchmark.h>

using namespace gx;
using namespace gx::extension;
using namespace gxbtest;

namespace {

// 40 panels of 49 children under one root: 1,961 nodes, each with a position,
// a size, a tag, a visibility and a text property.
Bytes generatedLayout()
{
    // References are collected in layout while the node bytes go to w. The two are joined only at
    // the end, when every string the nodes refer to is known.
    Layout layout;
    ByteWriter w;
    // Writes one node in the order Decoder::node() reads it: class reference, a zero for no
    // further reference, an empty list, five regular and no extra properties, the properties, then
    // the child count. The children must follow directly, since nothing else marks where they
    // belong. Tag 100, for example, gets position 3, 47 and the text "text 0".
    auto node = [&](int tag, int children) {
        w.u(layout.ref("GXNode")).u(0).u(0).u(5).u(0);
        w.u(kGXBPropTypePosition).u(layout.ref("position")).byte(0).f(tag % 97).f(tag % 53).u(tag % 5);
        w.u(kGXBPropTypeSize).u(layout.ref("contentSize")).byte(0).f(40).f(30).u(tag % 3);
        w.u(kGXBPropTypeInteger).u(layout.ref("tag")).byte(0).s(tag);
        w.u(kGXBPropTypeCheck).u(layout.ref("visible")).byte(0).byte(1);
        w.u(kGXBPropTypeString).u(layout.ref("label")).byte(0).u(layout.ref("text " + std::to_string(tag % 50)));
        w.u(children);
    };
    int tag = 0;
    // Tags count up in writing order, each parent before its children. The root is 0, the first
    // panel 1 with leaves 2 to 50, the second panel 51, and the last leaf 2000.
    node(tag++, 40);
    for (int panel = 0; panel < 40; ++panel) {
        node(tag++, 49);
        for (int leaf = 0; leaf < 49; ++leaf)
            node(tag++, 0);
    }
    return layout.file(w.bytes);
}

// Walks the format without making anything; string refs are decoded as
// indexes and the table as bytes.
struct Decoder {
    GXBReader& r;
    // Collects what is read so that the compiler cannot discard the decoding. The number itself
    // has no meaning.
    std::size_t sink = 0;
    void ref() { sink += static_cast<unsigned int>(r.readInt(false)); }
    // A property carries no length, so the type alone tells how many bytes to consume. An unknown
    // type has to throw, because every read after it would start at the wrong place.
    void value(int type)
    {
        switch (type) {
        case kGXBPropTypePosition:
        case kGXBPropTypeSize:
        case kGXBPropTypeScaleLock:
            sink += static_cast<std::size_t>(r.readFloat() + r.readFloat());
            r.readInt(false);
            break;
        case kGXBPropTypeInteger:
            sink += static_cast<unsigned int>(r.readInt(true));
            break;
        case kGXBPropTypeCheck:
            sink += r.readBool();
            break;
        case kGXBPropTypeString:
            ref();
            break;
        default:
            throw GXBReadError("type not in the generated layout");
        }
    }
    // Must consume exactly what the generator wrote for a node, including values it ignores, or
    // the following sibling is misread. It recurses once per child, which is three levels deep
    // here: root, panel, leaf.
    void node()
    {
        ref();
        if (r.readInt(false))
            ref();
        r.readCount(2);
        unsigned int regular = r.readCount(3), extra = r.readCount(3);
        for (unsigned int i = 0; i < regular + extra; ++i) {
            int type = r.readInt(false);
            ref();
            r.readByte();
            value(type);
        }
        for (unsigned int c = r.readCount(5); c > 0; --c)
            node();
    }
    // Walks the header, the string table and the timeline count before the node tree, because the
    // reader only moves forward.
    void file()
    {
        for (int i = 0; i < 4; ++i)
            r.readByte();
        r.readInt(false);
        r.readBool();
        for (unsigned int n = r.readCount(2); n > 0; --n)
            for (std::size_t length = static_cast<std::size_t>(r.readByte()) << 8 | r.readByte(); length > 0; --length)
                sink += r.readByte();
        r.readCount(6); // the generated layout has no timelines
        r.readInt(true);
        node();
    }
};

const Bytes& layoutBytes()
{
    // Generated on the first call and then shared, so both benchmarks read the same bytes. Each
    // fetches them before its timed loop, which keeps generation out of the result.
    static const Bytes bytes = generatedLayout();
    return bytes;
}

void BM_ReadIntoNodes(benchmark::State& state)
{
    GXPoolManager::sharedPoolManager()->push();
    GXNodeLoaderLibrary* library = GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary();
    const Bytes& bytes = layoutBytes();
    for (auto _ : state) {
        auto reader = GXObjectPtr<GXBReader>::adopt(new GXBReader(library));
        auto data = GXObjectPtr<GXData>::adopt(new GXData(bytes.data(), bytes.size()));
        GXNode* root = reader->readNodeGraphFromData(data.get(), nullptr, GXSize(1024, 768));
        if (!root)
            state.SkipWithError("the layout did not load");
        benchmark::DoNotOptimize(root);
        GXPoolManager::sharedPoolManager()->pop();
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadIntoNodes)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_DecodeOnly(benchmark::State& state)
{
    const Bytes& bytes = layoutBytes();
    for (auto _ : state) {
        // No nodes are built in this pass, so the reader gets no loader library. The cast gives
        // the null pointer a type, which selects the constructor that takes a library.
        auto reader = GXObjectPtr<GXBReader>::adopt(new GXBReader(static_cast<GXNodeLoaderLibrary*>(nullptr)));
        auto data = GXObjectPtr<GXData>::adopt(new GXData(bytes.data(), bytes.size()));
        // The decoder pulls its bytes straight from the reader, so the data has to be set before
        // file() runs.
        reader->initWithData(data.get(), nullptr);
        Decoder decoder{*reader};
        decoder.file();
        benchmark::DoNotOptimize(decoder.sink);
    }
}
BENCHMARK(BM_DecodeOnly)->Iterations(50)->Unit(benchmark::kMillisecond);

// Prints the ratio of the two after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // The conditional picks which member is assigned: a name containing "ReadIntoNodes" sets
        // _read and any other sets _decode. A new benchmark in this program would therefore
        // overwrite _decode. Both benchmarks report in milliseconds, so the times can be divided
        // directly.
        for (const Run& run : runs)
            (run.benchmark_name().find("ReadIntoNodes") != std::string::npos ? _read : _decode) =
                run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The decode time stays 0 when a filter leaves that benchmark out, and then no ratio is
        // printed. With 12 ms against 3 ms the line shows 4.0x.
        if (_decode > 0)
            std::printf("read into nodes / decode only: %.1fx\n", _read / _decode);
    }

private:
    double _read = 0, _decode = 0;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
