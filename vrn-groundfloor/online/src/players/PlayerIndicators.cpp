/*
 * Small indicators that each show one value of a player and hide themselves when there is nothing
 * to show. The base class binds a root node, whose visibility is the whole on/off state, and an
 * element that carries the text or picture. The subclasses supply the two layout names and a
 * setter that decides when a value counts as missing. Setters tolerate a layout without the nodes,
 * because the base helpers and casts test for null.
 */
#include "onlineui/players/PlayerIndicators.h"

#include "common/Frames.h"
#include "common/Texts.h"

#include "gx/GXLabelTTF.h"

#include <algorithm>
#include <cmath>

namespace gx {
namespace extension {

namespace {
// Adopts the fresh object rather than adding a reference, so the pointer becomes the owner of the
// one it was created with.
template <typename T>
void make(GXObjectPtr<T>& indicator, T* made)
{
    indicator = GXObjectPtr<T>::adopt(made);
}

// Rounds to the nearest whole number, halves away from zero: 12.5 gives "13".
std::string rounded(float value) { return std::to_string(static_cast<int>(std::lround(value))); }
} // namespace

// --- common shape ---

SingleValueIndicatorController::SingleValueIndicatorController(std::string rootMember, std::string elementMember)
    : _rootMember(std::move(rootMember)), _elementMember(std::move(elementMember))
{}

SingleValueIndicatorController::~SingleValueIndicatorController()
{
    if (_element)
        _element->release();
}

void SingleValueIndicatorController::_fillBindings(GXBBindings& bindings)
{
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember(_rootMember, &_rootNode);
    members->addMember(_elementMember, &_element);
}

// Hidden until a setter brings a value, so the placeholder content of the layout is not seen.
void SingleValueIndicatorController::_didLoad() { _setShown(false); }

void SingleValueIndicatorController::_setShown(bool shown)
{
    if (_rootNode)
        _rootNode->setVisible(shown);
}

// Does nothing when the element is missing or is not a label.
void SingleValueIndicatorController::_setText(const std::string& text)
{
    if (auto* label = dynamic_cast<GXLabelProtocol*>(_element))
        label->setString(text.c_str());
}

// Reads the label whether or not it is visible. Hiding does not clear it, so the last text remains
// readable here.
std::string SingleValueIndicatorController::getText() const
{
    auto* label = dynamic_cast<GXLabelProtocol*>(_element);
    return label ? std::string(label->getString()) : std::string();
}

// --- karma ---

KarmaIndicatorController::KarmaIndicatorController()
    : SingleValueIndicatorController("karmaIndicatorController", "karmaIndicator")
{}

void KarmaIndicatorController::create(GXObjectPtr<KarmaIndicatorController>& indicator)
{
    make(indicator, new KarmaIndicatorController());
}

void KarmaIndicatorController::_didLoad()
{
    // Emptied first, so that loading twice does not append a second set and shift the indexes used
    // by setKarma.
    _frames.clear();
    for (int dots = 1; dots <= 5; ++dots)
        _frames.emplace_back(onlineFrame("karma-" + std::to_string(dots) + "dots.png"));
    SingleValueIndicatorController::_didLoad();
}

// Maps karma from 0 to 100 onto five pictures; a negative value hides the indicator.
void KarmaIndicatorController::setKarma(int karma)
{
    if (karma < 0) {
        _setShown(false);
        return;
    }
    _setShown(true);
    // Each step covers 20 points: 19 gives index 0 and one dot, 45 gives index 2 and three dots.
    // At 100 the division gives 5, which the cap brings back to 4, the last frame.
    const int index = std::min(karma * 5 / 100, 4);
    _shownDots = index + 1;
    auto* sprite = dynamic_cast<GXSprite*>(_element);
    // Before _didLoad the list is empty, so the index is checked; the sprite then keeps the frame
    // it had.
    auto* frame =
        index < static_cast<int>(_frames.size()) ? dynamic_cast<GXSpriteFrame*>(_frames[index].get()) : nullptr;
    if (sprite && frame)
        sprite->setDisplayFrame(frame);
}

// --- rank and rank score ---

RankIndicatorController::RankIndicatorController()
    : SingleValueIndicatorController("rankIndicatorController", "rankLabel")
{}

void RankIndicatorController::create(GXObjectPtr<RankIndicatorController>& indicator)
{
    make(indicator, new RankIndicatorController());
}

void RankIndicatorController::_didLoad()
{
    SingleValueIndicatorController::_didLoad();
    // Runs after the base class has hidden the root, as this call may show it again with the "not
    // available" text.
    setRank(-1);
}

// Zero and negative ranks count as missing. They either show the Rank_NA text or hide the
// indicator, depending on _showNotAvailable.
void RankIndicatorController::setRank(float rank)
{
    _rank = rank;
    if (rank > 0) {
        _setShown(true);
        _setText(rounded(rank));
    } else if (_showNotAvailable) {
        _setShown(true);
        _setText(onlineText("Rank_NA"));
    } else {
        _setShown(false);
    }
}

RankScoreIndicatorController::RankScoreIndicatorController()
    : SingleValueIndicatorController("rankScoreIndicatorController", "rankScoreLabel")
{}

void RankScoreIndicatorController::create(GXObjectPtr<RankScoreIndicatorController>& indicator)
{
    make(indicator, new RankScoreIndicatorController());
}

void RankScoreIndicatorController::_didLoad()
{
    SingleValueIndicatorController::_didLoad();
    setRankScore(-1);
}

// Unlike the rank, a missing score has no substitute text: zero or less simply hides it.
void RankScoreIndicatorController::setRankScore(float score)
{
    _setShown(score > 0);
    if (score > 0)
        _setText(rounded(score));
}

// --- games and language ---

NbGamesIndicatorController::NbGamesIndicatorController()
    : SingleValueIndicatorController("nbGamesIndicatorController", "nbGamesLabel")
{}

void NbGamesIndicatorController::create(GXObjectPtr<NbGamesIndicatorController>& indicator)
{
    make(indicator, new NbGamesIndicatorController());
}

// Zero is a real value here and is shown as "0"; only negative counts hide the indicator.
void NbGamesIndicatorController::setNbGames(int games)
{
    _setShown(games >= 0);
    if (games >= 0)
        _setText(std::to_string(games));
}

LanguageIndicatorController::LanguageIndicatorController()
    : SingleValueIndicatorController("languageIndicatorController", "languageIndicator")
{}

void LanguageIndicatorController::create(GXObjectPtr<LanguageIndicatorController>& indicator)
{
    make(indicator, new LanguageIndicatorController());
}

void LanguageIndicatorController::setLanguage(int language)
{
    // Only languages 1 and 2 have a flag. Other values hide the indicator, and the element keeps
    // its former frame unseen.
    const char* flag = language == 1   ? "online_arena-playerInfo-flagFR.png"
                       : language == 2 ? "online_arena-playerInfo-flagDE.png"
                                       : nullptr;
    _setShown(flag != nullptr);
    if (flag)
        showFrame(_element, flag);
}

} // namespace extension
} // namespace gx
