#pragma once
// Named player colours and the ordered set they belong to. One set is
// current for the whole process; colours are referred to by index or name.
#include <memory>
#include <string>
#include <vector>

namespace VRN {

class PlayerColors;

class PlayerColor {
public:
    explicit PlayerColor(std::string name) : _name(std::move(name)) {}
    virtual ~PlayerColor() = default;
    PlayerColor(const PlayerColor&) = delete;
    PlayerColor& operator=(const PlayerColor&) = delete;

    const std::string& getName() const { return _name; }
    int getIndex() const { return _index; } // -1 while in no set
    PlayerColors* getSet() const { return _set; }

    // Neighbours in the set; null without a set or past an end unless wrapping.
    PlayerColor* getNextColor(bool wrap) const;
    PlayerColor* getPreviousColor(bool wrap) const;
    // The neighbour, or else the first colour of the current set (null without one).
    static PlayerColor* getNextColorOrFirst(const PlayerColor* color, bool wrap);
    static PlayerColor* getPreviousColorOrFirst(const PlayerColor* color, bool wrap);

private:
    friend class PlayerColors;
    std::string _name;
    int _index = -1;
    PlayerColors* _set = nullptr;
};

class PlayerColors {
public:
    explicit PlayerColors(std::string name) : _name(std::move(name)) {}
    PlayerColors(const PlayerColors&) = delete;
    PlayerColors& operator=(const PlayerColors&) = delete;

    const std::string& getName() const { return _name; }
    unsigned getCount() const { return static_cast<unsigned>(_colors.size()); }

    // Takes ownership, gives the colour the next index; returns it.
    PlayerColor* addColor(std::unique_ptr<PlayerColor> color);
    PlayerColor* getColorAt(unsigned index) const;
    // First colour whose name matches without regard to ASCII case.
    PlayerColor* findColorByName(const std::string& name) const;
    PlayerColor* getDefaultColor() const { return getColorAt(0); }
    int getDefaultColorIndex() const { return 0; }

    static PlayerColors* getInstance();
    // The colour itself, or the current set's first colour for null.
    static const PlayerColor* colorOrDefault(const PlayerColor* color);
    // Makes the set current and deletes the previous one with its colours.
    static void setInstance(std::unique_ptr<PlayerColors> colors);

private:
    std::string _name;
    std::vector<std::unique_ptr<PlayerColor>> _colors;
};

} // namespace VRN
