// The atlas and skeleton readers: the whole document is checked while it is
// read, and nothing is handed out unless all of it is valid.

#include "gxspine/Runtime.h"

#include "VRN/BoundedJson.h"

#include <rapidjson/document.h>

#include <cmath>
#include <set>
#include <stdexcept>

namespace spine {

namespace {

using Value = rapidjson::Value;

// Carries the message from any depth of the checks up to Atlas::createFromData or
// SkeletonJson::readSkeletonData, which turn it into their error text and a null result. It does
// not leave these two functions.
struct Invalid : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The object test comes first because RapidJSON's FindMember may only be called on an object. The
// result refers into the document, so it is valid only as long as that lives. where serves the
// message alone.
const Value& member(const Value& object, const char* name, const std::string& where)
{
    if (!object.IsObject())
        throw Invalid(where + " is not an object");
    auto it = object.FindMember(name);
    if (it == object.MemberEnd())
        throw Invalid(where + " has no \"" + name + "\"");
    return it->value;
}

// A fallback covers only a missing member; one that is present with another type still throws.
// Passing no fallback makes the member required.
std::string text(const Value& object, const char* name, const std::string& where, const char* fallback = nullptr)
{
    if (fallback && (!object.IsObject() || !object.HasMember(name)))
        return fallback;
    const Value& v = member(object, name, where);
    if (!v.IsString())
        throw Invalid(where + "." + name + " is not a text");
    return std::string(v.GetString(), v.GetStringLength());
}

// Follows the same rule as text: the fallback stands in for a missing member, never for a wrong
// one. With required set, fallback goes unused.
float number(const Value& object, const char* name, const std::string& where, float fallback, bool required = false)
{
    if (!required && (!object.IsObject() || !object.HasMember(name)))
        return fallback;
    const Value& v = member(object, name, where);
    if (!v.IsNumber() || !std::isfinite(v.GetDouble()))
        throw Invalid(where + "." + name + " is not a finite number");
    return static_cast<float>(v.GetDouble());
}

// A whole number of pixels within what a texture can hold.
int pixels(const Value& object, const char* name, const std::string& where)
{
    // The upper limit is far below 2^24, up to which a float holds every whole number, so the
    // conversion to int is exact and sums such as x + width in the atlas check cannot overflow.
    const float v = number(object, name, where, 0, true);
    if (v < 0 || v > 65536 || v != std::floor(v))
        throw Invalid(where + "." + name + " is not a whole number of pixels from 0 to 65536");
    return static_cast<int>(v);
}

// An empty list is accepted here; callers that need a least length or an even count check it
// themselves.
std::vector<float> numbers(const Value& object, const char* name, const std::string& where)
{
    const Value& v = member(object, name, where);
    if (!v.IsArray())
        throw Invalid(where + "." + name + " is not a list");
    std::vector<float> out;
    for (const Value& item : v.GetArray()) {
        if (!item.IsNumber() || !std::isfinite(item.GetDouble()))
            throw Invalid(where + "." + name + " holds something that is not a finite number");
        out.push_back(static_cast<float>(item.GetDouble()));
    }
    return out;
}

// Turns hex digits into channels from 0 to 1: "ff8000" gives 1, 128 / 255 (about 0.5) and 0, with
// alpha 1 because the last pair is left out.
Color color(const Value& object, const char* name, const std::string& where, Color fallback)
{
    if (!object.HasMember(name))
        return fallback;
    std::string hex = text(object, name, where);
    // Digits are checked before std::stoi sees them, since stoi would throw its own exception on
    // some texts and accept others, such as a pair with a sign in it.
    if ((hex.size() != 6 && hex.size() != 8) || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw Invalid(where + "." + name + " is not a colour rrggbb[aa]");
    auto channel = [&](int i) { return std::stoi(hex.substr(i * 2, 2), nullptr, 16) / 255.f; };
    return {channel(0), channel(1), channel(2), hex.size() == 8 ? channel(3) : 1.f};
}

// The Value references used by the readers point into doc, so the caller has to keep doc alive
// until reading is done.
void parse(rapidjson::Document& doc, const std::string& json)
{
    std::string error;
    if (!VRN::parseJsonDocument(doc, json.data(), json.size(), &error))
        throw Invalid("not JSON: " + error);
    if (!doc.IsObject())
        throw Invalid("the document is not an object");
}

// Names are matched exactly, including case. An unknown name fails the whole atlas instead of
// falling back to a default; the default applies only when the page leaves the filter out.
TextureFilter filterNamed(const std::string& name, const std::string& where)
{
    static const std::map<std::string, TextureFilter> names = {
        {"nearest", TextureFilter::Nearest},
        {"linear", TextureFilter::Linear},
        {"mipMap", TextureFilter::MipMap},
        {"mipMapNearestNearest", TextureFilter::MipMapNearestNearest},
        {"mipMapLinearNearest", TextureFilter::MipMapLinearNearest},
        {"mipMapNearestLinear", TextureFilter::MipMapNearestLinear},
        {"mipMapLinearLinear", TextureFilter::MipMapLinearLinear}};
    auto it = names.find(name);
    if (it == names.end())
        throw Invalid(where + ": unknown filter " + name);
    return it->second;
}

TextureWrap wrapNamed(const std::string& name, const std::string& where)
{
    if (name == "clampToEdge")
        return TextureWrap::ClampToEdge;
    if (name == "repeat")
        return TextureWrap::Repeat;
    if (name == "mirroredRepeat")
        return TextureWrap::MirroredRepeat;
    throw Invalid(where + ": unknown wrap " + name);
}

// Keeps the trailing slash, so a page name can simply be appended: "ui/hero.json" gives "ui/". A
// path without a slash gives an empty folder, and the page name is then used as it is.
std::string folderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

// ---- atlas ----

std::unique_ptr<Atlas> Atlas::createFromFile(const std::string& path, TextureLoader* loader, std::string* error)
{
    // error may be null in both atlas functions, unlike in the attachment loader; the failure then
    // shows only in the null result.
    bool ok = false;
    std::vector<char> bytes = getDefaultExtension()->readFile(path, ok);
    if (!ok) {
        if (error)
            *error = "cannot read the atlas " + path;
        return nullptr;
    }
    return createFromData(std::string(bytes.begin(), bytes.end()), folderOf(path), loader, error);
}

std::unique_ptr<Atlas> Atlas::createFromData(const std::string& json, const std::string& folder, TextureLoader* loader,
                                             std::string* error)
{
    std::unique_ptr<Atlas> atlas(new Atlas());
    try {
        rapidjson::Document doc;
        parse(doc, json);
        const Value& pages = member(doc, "pages", "atlas");
        if (!pages.IsArray() || pages.Empty())
            throw Invalid("atlas.pages is not a list of pages");
        // Shared by all pages, not started anew for each, because findRegion looks a region up by
        // name without asking for its page.
        std::set<std::string> names;
        for (rapidjson::SizeType p = 0; p < pages.Size(); ++p) {
            const std::string where = "atlas.pages[" + std::to_string(p) + "]";
            const Value& page = pages[p];
            AtlasPage out;
            out.name = text(page, "name", where);
            // The name is appended to the atlas folder, so a leading slash or any ".." is refused
            // to keep the path below that folder. Names with a subfolder pass.
            if (out.name.empty() || out.name.find("..") != std::string::npos || out.name[0] == '/')
                throw Invalid(where + ".name must name a file beside the atlas");
            out.width = pixels(page, "width", where);
            out.height = pixels(page, "height", where);
            // pixels lets 0 through, but the page size is the divisor of the texture coordinates
            // below.
            if (out.width <= 0 || out.height <= 0)
                throw Invalid(where + " has no size");
            out.minFilter = filterNamed(text(page, "minFilter", where, "linear"), where);
            out.magFilter = filterNamed(text(page, "magFilter", where, "linear"), where);
            out.uWrap = wrapNamed(text(page, "wrapU", where, "clampToEdge"), where);
            out.vWrap = wrapNamed(text(page, "wrapV", where, "clampToEdge"), where);
            const Value& regions = member(page, "regions", where);
            if (!regions.IsArray())
                throw Invalid(where + ".regions is not a list");
            for (const Value& region : regions.GetArray()) {
                AtlasRegion r;
                r.name = text(region, "name", where + ".regions");
                // insert reports whether the name was new, so one call both tests and records it.
                if (!names.insert(r.name).second)
                    throw Invalid("atlas: region " + r.name + " is defined twice");
                r.page = static_cast<int>(p);
                r.x = pixels(region, "x", r.name);
                r.y = pixels(region, "y", r.name);
                r.width = pixels(region, "width", r.name);
                r.height = pixels(region, "height", r.name);
                // A region may touch the page's edge but not cross it: on a page 256 wide, x = 200
                // allows a width of 56, while 57 is refused.
                if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.x + r.width > out.width ||
                    r.y + r.height > out.height)
                    throw Invalid("atlas: region " + r.name + " lies outside its page");
                // Texture coordinates are fractions of the page: x = 64 and width = 32 on a page
                // 256 wide give u = 0.25 and u2 = 0.375. The float casts avoid an integer
                // division.
                r.u = float(r.x) / out.width, r.v = float(r.y) / out.height;
                r.u2 = float(r.x + r.width) / out.width, r.v2 = float(r.y + r.height) / out.height;
                atlas->_regions.push_back(r);
            }
            atlas->_pages.push_back(out);
        }
    } catch (const Invalid& e) {
        if (error)
            *error = e.what();
        return nullptr;
    }
    // Textures only once the whole file proved valid.
    atlas->_loader = loader;
    // Pages are passed as they sit in _pages, so an object stored in rendererObject is found again
    // by the destructor. Without a loader the atlas still has its regions, only no textures.
    if (loader)
        for (AtlasPage& page : atlas->_pages)
            loader->loadPage(page, folder + page.name);
    return atlas;
}

// Hands each texture back to the loader it came from, so the loader must outlive the atlas. Pages
// that hold no texture object are skipped.
Atlas::~Atlas()
{
    if (_loader)
        for (AtlasPage& page : _pages)
            if (page.rendererObject)
                _loader->unloadTexture(page.rendererObject);
}

// The result points into _regions and lives as long as the atlas; attachments keep it, so the list
// must not grow or be reordered after loading. Null means that there is no such region.
const AtlasRegion* Atlas::findRegion(const std::string& name) const
{
    for (const AtlasRegion& region : _regions)
        if (region.name == name)
            return &region;
    return nullptr;
}

// ---- skeleton data ----

namespace {

// Builds one SkeletonData out of one parsed document. It is meant for a single read: the data is
// moved out at the end, and _made is not cleared for another run. If a check throws, the
// half-built data is freed along with the reader.
class Reader {
public:
    Reader(AttachmentLoader* loader, float scale) : _loader(loader), _scale(scale) {}

    // The order is fixed by the references between sections: slots name bones, the skin names
    // slots, and setup attachments and animation keys name entries of the skin. Each lookup finds
    // only what has already been read.
    std::unique_ptr<SkeletonData> read(const Value& doc)
    {
        _data = std::make_unique<SkeletonData>();
        readBones(member(doc, "bones", "skeleton"));
        readSlots(member(doc, "slots", "skeleton"));
        // Stands in for a missing skin, so that an empty default skin is still created and the
        // later lookups through defaultSkin need no null test.
        Value noSkin(rapidjson::kObjectType);
        readSkin(doc.HasMember("skin") ? static_cast<const Value&>(doc["skin"]) : noSkin);
        checkSetupAttachments();
        if (doc.HasMember("animations"))
            readAnimations(doc["animations"]);
        // Attachments are configured only for data that is handed out.
        for (Attachment* attachment : _made)
            _loader->configureAttachment(attachment);
        return std::move(_data);
    }

private:
    // A parent is looked up among the bones read so far, and a bone is added only after its own
    // lookup. That rules out cycles and gives the parents-first order that
    // Skeleton::updateWorldTransform needs.
    void readBones(const Value& bones)
    {
        if (!bones.IsArray() || bones.Empty())
            throw Invalid("skeleton.bones is not a list of bones");
        for (const Value& bone : bones.GetArray()) {
            BoneData b;
            b.index = static_cast<int>(_data->bones.size());
            b.name = text(bone, "name", "bone");
            if (_data->findBone(b.name) >= 0)
                throw Invalid("bone " + b.name + " is defined twice");
            // For the first bone the list is still empty, so naming any parent fails. Together
            // with the branch below, this makes bone 0 the one and only root.
            if (bone.HasMember("parent")) {
                b.parent = _data->findBone(text(bone, "parent", b.name));
                if (b.parent < 0)
                    throw Invalid("bone " + b.name + ": its parent must be defined before it");
            } else if (b.index > 0) {
                throw Invalid("bone " + b.name + ": only the first bone has no parent");
            }
            // Only lengths take the import scale: with 0.5, an x of 100 becomes 50. Angles and
            // scale factors are free of units and stay as written; scaling them too would shrink
            // the skeleton twice.
            b.x = number(bone, "x", b.name, 0) * _scale;
            b.y = number(bone, "y", b.name, 0) * _scale;
            b.rotation = number(bone, "rotation", b.name, 0);
            b.scaleX = number(bone, "scaleX", b.name, 1);
            b.scaleY = number(bone, "scaleY", b.name, 1);
            _data->bones.push_back(b);
        }
    }

    // An empty list is allowed here, unlike for bones. The order of the list becomes the draw
    // order of the setup pose.
    void readSlots(const Value& slots)
    {
        if (!slots.IsArray())
            throw Invalid("skeleton.slots is not a list");
        for (const Value& slot : slots.GetArray()) {
            SlotData s;
            s.index = static_cast<int>(_data->slots.size());
            s.name = text(slot, "name", "slot");
            if (_data->findSlot(s.name) >= 0)
                throw Invalid("slot " + s.name + " is defined twice");
            // Skeleton's constructor uses this index on its bones without a check, so an unknown
            // bone has to be caught here.
            s.bone = _data->findBone(text(slot, "bone", s.name));
            if (s.bone < 0)
                throw Invalid("slot " + s.name + ": unknown bone");
            s.color = color(slot, "color", s.name, Color());
            // Kept separately because darkColor gets a black fallback, which could not be told
            // apart from a black given in the file.
            s.hasDarkColor = slot.HasMember("dark");
            s.darkColor = color(slot, "dark", s.name, Color{0, 0, 0, 1});
            // Stored as a bare name for now, since the skin is read later; checkSetupAttachments
            // then tests it.
            s.attachmentName = text(slot, "attachment", s.name, "");
            const std::string blend = text(slot, "blend", s.name, "normal");
            static const std::map<std::string, BlendMode> modes = {{"normal", BlendMode::Normal},
                                                                   {"additive", BlendMode::Additive},
                                                                   {"multiply", BlendMode::Multiply},
                                                                   {"screen", BlendMode::Screen}};
            auto mode = modes.find(blend);
            if (mode == modes.end())
                throw Invalid("slot " + s.name + ": unknown blend mode " + blend);
            s.blendMode = mode->second;
            _data->slots.push_back(s);
        }
    }

    // The skin is an object of slots, each an object of attachments. The entry's key is the name
    // that slots and animation keys use, while the optional path inside the entry chooses the
    // atlas region.
    void readSkin(const Value& skin)
    {
        if (!skin.IsObject())
            throw Invalid("skeleton.skin is not an object");
        _data->skins.push_back(std::make_unique<Skin>("default"));
        _data->defaultSkin = _data->skins.back().get();
        for (const auto& slotEntry : skin.GetObject()) {
            const std::string slotName = slotEntry.name.GetString();
            const int slot = _data->findSlot(slotName);
            if (slot < 0)
                throw Invalid("skin: unknown slot " + slotName);
            if (!slotEntry.value.IsObject())
                throw Invalid("skin." + slotName + " is not an object");
            for (const auto& entry : slotEntry.value.GetObject())
                _data->defaultSkin->setAttachment(slot, entry.name.GetString(),
                                                  readAttachment(entry.name.GetString(), entry.value));
        }
    }

    // The type falls back to region and the path to the attachment's own name, so a plain picture
    // needs just its width and height. The caller hands the result to the skin, which then owns
    // it.
    std::unique_ptr<Attachment> readAttachment(const std::string& name, const Value& v)
    {
        const std::string type = text(v, "type", name, "region");
        const std::string path = text(v, "path", name, name.c_str());
        std::string error;
        std::unique_ptr<Attachment> out;
        if (type == "region") {
            auto region = _loader->newRegionAttachment(name, path, &error);
            if (!region)
                throw Invalid(error);
            region->x = number(v, "x", name, 0) * _scale;
            region->y = number(v, "y", name, 0) * _scale;
            region->rotation = number(v, "rotation", name, 0);
            region->scaleX = number(v, "scaleX", name, 1);
            region->scaleY = number(v, "scaleY", name, 1);
            region->width = number(v, "width", name, 0, true) * _scale;
            region->height = number(v, "height", name, 0, true) * _scale;
            region->color = color(v, "color", name, Color());
            // Comes after every field above, because the corners are computed from them and not
            // refreshed later by themselves.
            region->updateOffset();
            out = std::move(region);
        } else if (type == "mesh") {
            auto mesh = _loader->newMeshAttachment(name, path, &error);
            if (!mesh)
                throw Invalid(error);
            mesh->vertices = scaled(numbers(v, "vertices", name), name, 6);
            mesh->regionUVs = numbers(v, "uvs", name);
            // Both lists hold two floats for each vertex, so equal length means that every vertex
            // has its texture coordinates.
            if (mesh->regionUVs.size() != mesh->vertices.size())
                throw Invalid("mesh " + name + ": uvs and vertices differ in length");
            std::vector<float> triangles = numbers(v, "triangles", name);
            const std::size_t count = mesh->vertices.size() / 2;
            // The vertex limit comes from the index type: triangles are stored as unsigned short.
            if (triangles.empty() || triangles.size() % 3 || count > 65535)
                throw Invalid("mesh " + name + ": triangles must come in threes over at most 65535 vertices");
            for (float t : triangles) {
                // Indices arrive as floats, which are exact in this range. With four vertices, 0
                // to 3 pass, while 4, -1 and 1.5 are refused; without this a bad index would read
                // past the vertex list.
                if (t < 0 || t >= float(count) || t != std::floor(t))
                    throw Invalid("mesh " + name + ": a triangle names a vertex it does not have");
                mesh->triangles.push_back(static_cast<unsigned short>(t));
            }
            mesh->color = color(v, "color", name, Color());
            // Needs both the region set by the loader and the regionUVs read above.
            mesh->updateUVs();
            out = std::move(mesh);
        } else if (type == "boundingbox") {
            auto box = std::make_unique<BoundingBoxAttachment>(name);
            box->vertices = scaled(numbers(v, "vertices", name), name, 2);
            out = std::move(box);
        } else if (type == "clipping") {
            auto clip = std::make_unique<ClippingAttachment>(name);
            clip->vertices = scaled(numbers(v, "vertices", name), name, 6);
            if (v.HasMember("end")) {
                const int end = _data->findSlot(text(v, "end", name));
                if (end < 0)
                    throw Invalid("clipping " + name + ": unknown end slot");
                // Points into _data->slots, which is complete by now; adding a slot later could
                // move the list and leave the pointer dangling. Moving _data out does not move the
                // SkeletonData itself. SkeletonClipping::clipEnd compares this very address.
                clip->endSlot = &_data->slots[end];
            }
            out = std::move(clip);
        } else {
            throw Invalid("attachment " + name + ": unknown type " + type);
        }
        // Only a borrowed pointer, recorded before ownership passes to the caller, so that
        // configuring can wait until the whole document has been read.
        _made.push_back(out.get());
        return out;
    }

    // least counts floats, not points: 6 asks for three points, the fewest that enclose an area,
    // and 2 for a single one.
    std::vector<float> scaled(std::vector<float> values, const std::string& name, std::size_t least)
    {
        if (values.size() % 2 || values.size() < least)
            throw Invalid(name + ": vertices must be x, y pairs, at least " + std::to_string(least / 2));
        for (float& value : values)
            value *= _scale;
        return values;
    }

    // After this check, Skeleton::setSlotsToSetupPose finds an attachment for every slot that
    // names one.
    void checkSetupAttachments()
    {
        for (const SlotData& slot : _data->slots)
            if (!slot.attachmentName.empty() && !_data->defaultSkin->getAttachment(slot.index, slot.attachmentName))
                throw Invalid("slot " + slot.name + ": no attachment " + slot.attachmentName + " in the skin");
    }

    // Reads the part that the timeline kinds share and leaves the values to fill, which is called
    // once for each key, in order. duration goes in and out: it is only ever raised, so the lines
    // of one animation can pass the same variable.
    std::vector<Keyframe> keys(const Value& list, const std::string& where, float& duration,
                               const std::function<void(const Value&, Keyframe&)>& fill)
    {
        if (!list.IsArray() || list.Empty())
            throw Invalid(where + " is not a list of keys");
        std::vector<Keyframe> frames;
        for (const Value& key : list.GetArray()) {
            Keyframe k;
            k.time = number(key, "time", where, 0);
            // Times must strictly grow, since sample divides by the distance between two keys. The
            // time defaults to 0, so the first key may leave it out; a second key without one is
            // refused because 0 does not exceed 0.
            if (k.time < 0 || (!frames.empty() && k.time <= frames.back().time))
                throw Invalid(where + ": key times must grow from 0");
            fill(key, k);
            frames.push_back(k);
            duration = std::max(duration, k.time);
        }
        return frames;
    }

    void readAnimations(const Value& animations)
    {
        if (!animations.IsObject())
            throw Invalid("skeleton.animations is not an object");
        for (const auto& entry : animations.GetObject()) {
            const std::string name = entry.name.GetString();
            std::vector<Timeline> lines;
            // Shared by all lines of this animation: with lines ending at 0.8 and 1.2 it becomes
            // 1.2. An animation without keys stays at 0.
            float duration = 0;
            const Value& anim = entry.value;
            if (!anim.IsObject())
                throw Invalid("animation " + name + " is not an object");
            if (anim.HasMember("bones"))
                readBoneTimelines(anim["bones"], name, lines, duration);
            if (anim.HasMember("slots"))
                readSlotTimelines(anim["slots"], name, lines, duration);
            _data->animations.push_back(std::make_unique<Animation>(name, std::move(lines), duration));
        }
    }

    void readBoneTimelines(const Value& bones, const std::string& anim, std::vector<Timeline>& lines, float& duration)
    {
        if (!bones.IsObject())
            throw Invalid(anim + ".bones is not an object");
        for (const auto& bone : bones.GetObject()) {
            const int index = _data->findBone(bone.name.GetString());
            // The index becomes the timeline's target, which applyTimeline uses on the skeleton's
            // bones without a check.
            if (index < 0 || !bone.value.IsObject())
                throw Invalid(anim + ": unknown bone " + bone.name.GetString());
            for (const auto& line : bone.value.GetObject()) {
                const std::string kind = line.name.GetString();
                const std::string where = anim + "." + bone.name.GetString() + "." + kind;
                Timeline t;
                t.target = index;
                if (kind == "rotate") {
                    t.type = TimelineType::Rotate;
                    // A key without an angle means 0, the setup rotation. The lambda may capture
                    // locals by reference because keys calls it before returning.
                    t.frames = keys(line.value, where, duration,
                                    [&](const Value& k, Keyframe& f) { f.values[0] = number(k, "angle", where, 0); });
                } else if (kind == "translate" || kind == "scale") {
                    const bool isScale = kind == "scale";
                    // Translations are lengths and take the import scale like bone positions: with
                    // 0.5, an x of 30 is stored as 15. Scale keys are factors and stay unchanged.
                    // A missing axis gets the neutral value, 0 to add or 1 to multiply, so it
                    // keeps its setup value.
                    const float unit = isScale ? 1.f : _scale, fallback = isScale ? 1.f : 0.f;
                    t.type = isScale ? TimelineType::Scale : TimelineType::Translate;
                    t.frames = keys(line.value, where, duration, [&](const Value& k, Keyframe& f) {
                        f.values[0] = number(k, "x", where, fallback) * unit;
                        f.values[1] = number(k, "y", where, fallback) * unit;
                    });
                } else {
                    throw Invalid(where + ": unknown timeline");
                }
                lines.push_back(std::move(t));
            }
        }
    }

    void readSlotTimelines(const Value& slots, const std::string& anim, std::vector<Timeline>& lines, float& duration)
    {
        if (!slots.IsObject())
            throw Invalid(anim + ".slots is not an object");
        for (const auto& slot : slots.GetObject()) {
            const int index = _data->findSlot(slot.name.GetString());
            if (index < 0 || !slot.value.IsObject())
                throw Invalid(anim + ": unknown slot " + slot.name.GetString());
            for (const auto& line : slot.value.GetObject()) {
                const std::string kind = line.name.GetString();
                const std::string where = anim + "." + slot.name.GetString() + "." + kind;
                Timeline t;
                t.target = index;
                if (kind == "attachment") {
                    t.type = TimelineType::Attachment;
                    // An empty or missing name is valid and clears the slot. Other names are
                    // looked up in the default skin, the same place Skeleton::getAttachment
                    // searches during playback, so a misspelt name fails on reading instead of
                    // hiding a picture later.
                    t.frames = keys(line.value, where, duration, [&](const Value& k, Keyframe& f) {
                        f.name = text(k, "name", where, "");
                        if (!f.name.empty() && !_data->defaultSkin->getAttachment(index, f.name))
                            throw Invalid(where + ": no attachment " + f.name + " in the skin");
                    });
                } else if (kind == "color") {
                    t.type = TimelineType::Color;
                    // The channels are stored in the order r, g, b, a, in which applyTimeline
                    // copies them back into the slot's colour.
                    t.frames = keys(line.value, where, duration, [&](const Value& k, Keyframe& f) {
                        Color c = color(k, "color", where, Color());
                        f.values[0] = c.r, f.values[1] = c.g, f.values[2] = c.b, f.values[3] = c.a;
                    });
                } else {
                    throw Invalid(where + ": unknown timeline");
                }
                lines.push_back(std::move(t));
            }
        }
    }

    // Not owned and used without a null test; readSkeletonData refuses a missing loader before it
    // creates the reader.
    AttachmentLoader* _loader;
    float _scale;
    std::unique_ptr<SkeletonData> _data;
    // In reading order; the skin owns the attachments themselves.
    std::vector<Attachment*> _made;
};

} // namespace

std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonDataFile(const std::string& path)
{
    bool ok = false;
    std::vector<char> bytes = getDefaultExtension()->readFile(path, ok);
    if (!ok) {
        _error = "cannot read the skeleton " + path;
        return nullptr;
    }
    // From here on _error is handled by readSkeletonData, which clears it first, so a message from
    // an earlier failure does not linger after a success.
    return readSkeletonData(std::string(bytes.begin(), bytes.end()));
}

std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonData(const std::string& json)
{
    _error.clear();
    // isfinite also catches NaN, which would pass the comparison with 0. A scale of 0 would
    // collapse all positions into one point, and a negative one would mirror them.
    if (!_loader || !std::isfinite(scale) || scale <= 0) {
        _error = "no attachment loader or a bad scale";
        return nullptr;
    }
    try {
        rapidjson::Document doc;
        parse(doc, json);
        // The reader copies names and numbers out of doc, so the returned data does not depend on
        // the document, which ends with this block.
        return Reader(_loader, scale).read(doc);
    } catch (const Invalid& e) {
        // Listed before std::exception because Invalid derives from it; in the other order, every
        // failed check would be reported as a bad value. The second handler takes what the
        // libraries throw, such as a failed allocation.
        _error = e.what();
    } catch (const std::exception& e) {
        _error = std::string("bad value: ") + e.what();
    }
    return nullptr;
}

} // namespace spine
