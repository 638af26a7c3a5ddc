#pragma once
// The single-value indicators of an online player, embedded in the layout
// of the panel or dock that shows them (NodeController::
// prepareEmbeddedLoading): each binds its root and one element by name.
//
// | class                        | root member                    | element            |
// | KarmaIndicatorController     | "karmaIndicatorController"     | "karmaIndicator"   |
// | RankIndicatorController      | "rankIndicatorController"      | "rankLabel"        |
// | RankScoreIndicatorController | "rankScoreIndicatorController" | "rankScoreLabel"   |
// | NbGamesIndicatorController   | "nbGamesIndicatorController"   | "nbGamesLabel"     |
// | LanguageIndicatorController  | "languageIndicatorController"  | "languageIndicator"|
//
// Contract:
// - All start hidden once loaded; setters show or hide the root and check
//   their element (missing members are tolerated).
// - Karma 0..100: karma x 5 / 100 dots, one to five ("karma-%ddots.png");
//   negative hides. Rank: rounded "%d", 0 or less hides (or shows
//   "Rank_NA" when showNotAvailable). Rank score: rounded, 0 or less hides.
//   Games: "%d", negative hides. Language: 1 French flag, 2 German flag,
//   others hide.
// - Main thread only.
#include "groundfloor/NodeController.h"

#include <string>
#include <vector>

namespace gx {
namespace extension {

class SingleValueIndicatorController : public NodeController {
public:
    ~SingleValueIndicatorController() override;
    bool isLoaded() const { return _rootNode && _element; }
    GXNode* getElement() const { return _element; }
    // The label's text (empty for a picture or without a label).
    std::string getText() const;
    bool isShown() const { return _rootNode && _rootNode->isVisible(); }

protected:
    SingleValueIndicatorController(std::string rootMember, std::string elementMember);
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;
    void _setShown(bool shown);
    void _setText(const std::string& text);

    GXNode* _element = nullptr;

private:
    std::string _rootMember;
    std::string _elementMember;
};

class KarmaIndicatorController : public SingleValueIndicatorController {
public:
    static void create(GXObjectPtr<KarmaIndicatorController>& indicator);
    void setKarma(int karma);
    int getShownDots() const { return _shownDots; }

protected:
    KarmaIndicatorController();
    void _didLoad() override;

private:
    std::vector<GXObjectPtr<GXObject>> _frames;
    int _shownDots = 0;
};

class RankIndicatorController : public SingleValueIndicatorController {
public:
    static void create(GXObjectPtr<RankIndicatorController>& indicator);
    void setRank(float rank);
    void setShowNotAvailable(bool show) { _showNotAvailable = show; }

protected:
    RankIndicatorController();
    void _didLoad() override;

private:
    float _rank = -1;
    bool _showNotAvailable = false;
};

class RankScoreIndicatorController : public SingleValueIndicatorController {
public:
    static void create(GXObjectPtr<RankScoreIndicatorController>& indicator);
    void setRankScore(float score);

protected:
    RankScoreIndicatorController();
    void _didLoad() override;
};

class NbGamesIndicatorController : public SingleValueIndicatorController {
public:
    static void create(GXObjectPtr<NbGamesIndicatorController>& indicator);
    void setNbGames(int games);

protected:
    NbGamesIndicatorController();
};

class LanguageIndicatorController : public SingleValueIndicatorController {
public:
    static void create(GXObjectPtr<LanguageIndicatorController>& indicator);
    void setLanguage(int language);

protected:
    LanguageIndicatorController();
};

} // namespace extension
} // namespace gx
