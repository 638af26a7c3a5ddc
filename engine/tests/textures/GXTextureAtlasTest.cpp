// Quad bookkeeping of the texture atlas, and what a draw uploads.

#include "GXTextureTestSupport.h"

#include "gx/GXGLProgram.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureAtlas.h"

using namespace gx;

namespace {

// Each quad carries a number in the x of its top left vertex, and labels() reads these back in
// order, so an edit can be checked as a list of integers. The bookkeeping tests use atlases
// without a texture and never draw them. The draw test binds a real texture and program, then
// follows the dirty flag, the upload count and the global draw counter from one draw to the next.
class GXTextureAtlasTest : public gxtest::GLTest {
protected:
    static gxV3F_C4B_T2F_Quad quad(float label)
    {
        gxV3F_C4B_T2F_Quad q{};
        q.tl.vertices.x = label;
        return q;
    }
    static std::vector<int> labels(GXTextureAtlas* atlas)
    {
        std::vector<int> out;
        for (unsigned i = 0; i < atlas->getTotalQuads(); ++i)
            out.push_back(static_cast<int>(atlas->quads()[i].tl.vertices.x));
        return out;
    }
    // Updating the index just past the last quad appends it, so filled(3, 10) holds 0, 1, 2. The
    // capacity must be at least n, as updates beyond it are ignored.
    GXTextureAtlas* filled(unsigned n, unsigned capacity)
    {
        GXTextureAtlas* atlas = GXTextureAtlas::createWithTexture(nullptr, capacity);
        for (unsigned i = 0; i < n; ++i) {
            auto q = quad(static_cast<float>(i));
            atlas->updateQuad(&q, i);
        }
        return atlas;
    }
};

TEST_F(GXTextureAtlasTest, MovesAndInsertsKeepOrder)
{
    GXTextureAtlas* a = filled(8, 10);
    // The arguments are old index, amount and new index. Quads 5 and 6 go to index 2, and 2, 3 and
    // 4 move up by two.
    a->moveQuadsFromIndex(5, 2, 2);
    EXPECT_EQ(labels(a), (std::vector<int>{0, 1, 5, 6, 2, 3, 4, 7}));
    GXTextureAtlas* b = filled(8, 10);
    // Moving towards the end, the new index counts in the finished order: 2 and 3 end up at 5 and
    // 6.
    b->moveQuadsFromIndex(2, 2, 5);
    EXPECT_EQ(labels(b), (std::vector<int>{0, 1, 4, 5, 6, 2, 3, 7}));

    GXTextureAtlas* c = filled(3, 10);
    gxV3F_C4B_T2F_Quad two[2] = {quad(9), quad(9)};
    c->insertQuads(two, 1, 2);
    EXPECT_EQ(labels(c), (std::vector<int>{0, 9, 9, 1, 2}));
    // This moves a quad rather than copying it, so the total stays at five.
    c->insertQuadFromIndex(4, 0);
    EXPECT_EQ(labels(c), (std::vector<int>{2, 0, 9, 9, 1}));
    c->insertQuadFromIndex(0, 4);
    EXPECT_EQ(labels(c), (std::vector<int>{0, 9, 9, 1, 2}));
    c->removeQuadsAtIndex(1, 2);
    EXPECT_EQ(labels(c), (std::vector<int>{0, 1, 2}));
    c->removeQuadAtIndex(0);
    EXPECT_EQ(labels(c), (std::vector<int>{1, 2}));
    // Out of range edits change nothing.
    auto q = quad(5);
    // Ten is one past the last slot, removing five from index 1 overruns the two quads held, and 9
    // + 2 exceeds the capacity of ten.
    c->updateQuad(&q, 10);
    c->removeQuadsAtIndex(1, 5);
    c->insertQuads(two, 9, 2);
    EXPECT_EQ(labels(c), (std::vector<int>{1, 2}));
    EXPECT_EQ(c->description(), "<GXTextureAtlas | totalQuads = 2>");
}

TEST_F(GXTextureAtlasTest, IndicesAndResizing)
{
    GXTextureAtlas* a = filled(4, 4);
    ASSERT_TRUE(a->resizeCapacity(40));
    EXPECT_EQ(a->getCapacity(), 40u);
    EXPECT_EQ(labels(a), (std::vector<int>{0, 1, 2, 3}));
    // Shrinking below the number of quads drops those at the end.
    ASSERT_TRUE(a->resizeCapacity(2));
    EXPECT_EQ(a->getTotalQuads(), 2u);
    // A quad has four vertices, so 16-bit indices reach 65536 / 4 = 16384 quads; 20000 would need
    // 80000 vertices.
    EXPECT_FALSE(a->resizeCapacity(20000)); // beyond 16-bit indices
    EXPECT_EQ(GXTextureAtlas::createWithTexture(nullptr, 20000), nullptr);
    EXPECT_NE(GXTextureAtlas::createWithTexture(nullptr, 0), nullptr);
}

TEST_F(GXTextureAtlasTest, DrawUploadsOnlyWhenDirty)
{
    unsigned char white[16];
    std::fill(std::begin(white), std::end(white), 255);
    GXTexture2D texture;
    ASSERT_TRUE(texture.initWithData(white, kGXTexture2DPixelFormat_RGBA8888, 2, 2, GXSize(2, 2)));
    // The atlas holds the texture of this frame: it goes first, with this pool.
    GXPoolManager::sharedPoolManager()->push();
    GXTextureAtlas* a = GXTextureAtlas::createWithTexture(&texture, 4);
    auto q = quad(0);
    a->updateQuad(&q, 0);
    a->updateQuad(&q, 1);
    GXGLProgram* program = GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColor);
    ASSERT_NE(program, nullptr);
    // GL writes uniforms to the program in use, so it is bound before they are set.
    gxGLUseProgram(program->getProgram());
    program->setUniformsForBuiltins();
    unsigned before = g_uNumberOfDraws;
    // Drawing no quads neither uploads nor clears the dirty flag, so the pending quads still go up
    // with the next real draw.
    a->drawNumberOfQuads(0, 0);
    EXPECT_EQ(a->lastUploadedQuads(), 0u);
    EXPECT_TRUE(a->isDirty());
    EXPECT_EQ(g_uNumberOfDraws, before);
    a->drawQuads();
    EXPECT_EQ(a->lastUploadedQuads(), 2u);
    EXPECT_FALSE(a->isDirty());
    EXPECT_EQ(g_uNumberOfDraws, before + 1);
    a->drawQuads();
    EXPECT_EQ(a->lastUploadedQuads(), 0u);
    // Asking for the writable array marks the atlas dirty, and the next draw uploads both quads
    // although one changed.
    a->getQuads()[0].tl.vertices.y = 3;
    a->drawQuads();
    EXPECT_EQ(a->lastUploadedQuads(), 2u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GXPoolManager::sharedPoolManager()->pop();
}

} // namespace
