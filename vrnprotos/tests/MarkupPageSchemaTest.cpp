#include "ProtoTestSupport.h"

#include <VRNML.pb.h>

#include <google/protobuf/io/coded_stream.h>

#include <gtest/gtest.h>

using namespace com::vornhale::vrnml;
using prototest::bytes;
using prototest::hex;
using prototest::serialized;

TEST(MarkupPageSchema, FreshColourIsOpaqueAndEmpty)
{
    VRNMLColor color;
    EXPECT_EQ(color.red(), 0.0f);
    EXPECT_EQ(color.blue(), 0.0f);
    EXPECT_EQ(color.green(), 0.0f);
    EXPECT_EQ(color.alpha(), 1.0f);
    EXPECT_EQ(serialized(color), "");

    color.set_alpha(1.0f);
    EXPECT_EQ(hex(serialized(color)), "25 00 00 80 3F");
}

TEST(MarkupPageSchema, BlueIsFieldTwoAndGreenFieldThree)
{
    VRNMLColor color;
    color.set_blue(1.0f);
    color.set_green(2.0f);
    EXPECT_EQ(hex(serialized(color)), "15 00 00 80 3F 1D 00 00 00 40");
}

TEST(MarkupPageSchema, DeclaredDefaultsReadWithoutBeingSet)
{
    VRNMLLayout layout;
    EXPECT_EQ(layout.orientation(), TOP_TO_BOTTOM);
    EXPECT_EQ(layout.secondary_alignment(), ALIGN_CENTER);
    EXPECT_TRUE(layout.fit_content_width());
    EXPECT_TRUE(layout.fit_content_height());
    EXPECT_EQ(layout.weight(), -1.0f);
    EXPECT_FALSE(layout.has_orientation() || layout.has_secondary_alignment()
                 || layout.has_fit_content_width() || layout.has_fit_content_height()
                 || layout.has_weight());

    VRNMLTextAttributes text;
    EXPECT_EQ(text.size(), 12.0f);
    EXPECT_EQ(text.alignment(), ALIGN_NEAR);
    EXPECT_EQ(text.vertical_alignment(), ALIGN_CENTER);

    VRNMLElement element;
    EXPECT_EQ(element.scale_x(), 1.0f);
    EXPECT_EQ(element.scale_y(), 1.0f);
    EXPECT_EQ(element.scale(), 1.0f);
}

TEST(MarkupPageSchema, DebuggedIsFieldHundred)
{
    VRNMLLayout layout;
    layout.set_debugged(true);
    EXPECT_EQ(hex(serialized(layout)), "A0 06 01");
}

TEST(MarkupPageSchema, UndeclaredOrientationIsKeptAndReadsTheDefault)
{
    const std::string wire = bytes("10 09");
    VRNMLLayout layout;
    ASSERT_TRUE(layout.ParseFromString(wire));
    EXPECT_FALSE(layout.has_orientation());
    EXPECT_EQ(layout.orientation(), TOP_TO_BOTTOM);
    EXPECT_EQ(hex(serialized(layout)), hex(wire));
}

TEST(MarkupPageSchema, PageRoundTripsWithTextsAndProperties)
{
    VRNMLPage page;
    auto* title = page.add_title();
    title->set_id("title");
    auto* text = title->add_text();
    text->set_lang("en");
    text->add_string("Hello");
    text->add_string("world");
    auto* prop = page.mutable_extra_properties()->add_property();
    prop->set_lang("fr");
    prop->set_key("k");
    prop->set_value("v");
    page.add_body()->add_element()->mutable_layout()->set_gap(3.5f);

    VRNMLPage back;
    ASSERT_TRUE(back.ParseFromString(serialized(page)));
    ASSERT_EQ(back.title(0).text(0).string_size(), 2);
    EXPECT_EQ(back.title(0).text(0).string(1), "world");
    EXPECT_EQ(back.extra_properties().property(0).value(), "v");
    EXPECT_EQ(back.body(0).element(0).layout().gap(), 3.5f);
}

// Builds an element tree `depth` levels deep and checks the parse limit.
TEST(MarkupPageSchema, NestingBeyondTheRecursionLimitFailsToParse)
{
    auto nested = [](int depth) {
        VRNMLElement root;
        VRNMLElement* e = &root;
        for (int i = 1; i < depth; ++i)
            e = e->add_element();
        return serialized(root);
    };
    VRNMLElement element;
    EXPECT_TRUE(element.ParseFromString(nested(100)));
    EXPECT_FALSE(element.ParseFromString(nested(102)));
}
