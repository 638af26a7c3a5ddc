// Locations, region records, combo stacks, attack plans and modifiers,
// players, combos, notifications and single-device options.
#include "testsupport/RulesFixture.h"

#include "kvdm/Notifications.h"

#include <VRN/Exception.h>
#include <VRN/NotificationCenter.h>
#include <VRN/PlayerColor.h>

using namespace kvtest;

// A location message can name several places at once or none, and each bad index fails in its own
// way; the steps below fix which reading wins.
TEST(LocationTest, MessageFormAndSamePlace)
{
    Fixture f;
    pb::Location both;
    both.set_player_hand_id(1);
    both.set_region_index(4);
    // With a hand and a region in the same message the hand wins: region 4 is ignored and the
    // result is seat 1's hand.
    Location l = Location::fromPb(*f.state, both);
    EXPECT_EQ(l.kind(), Location::PlayerHand);
    EXPECT_EQ(l.player(), f.state->player(1));
    pb::Location empty;
    // None sets no field at all, so it serializes to zero bytes, and an empty message reads back
    // as None. The two directions must stay in step.
    Location::makeNone().toPb(empty);
    EXPECT_EQ(empty.ByteSizeLong(), 0u);
    EXPECT_EQ(Location::fromPb(*f.state, empty).kind(), Location::None);
    pb::Location offBoard;
    offBoard.set_region_index(30);
    // A region index off the board raises VRN::Exception, while a seat without a player raises
    // std::out_of_range. A handler for the first type alone does not see the second.
    EXPECT_THROW(Location::fromPb(*f.state, offBoard), VRN::Exception);
    pb::Location noSeat;
    noSeat.set_player_id(3);
    EXPECT_THROW(Location::fromPb(*f.state, noSeat), std::out_of_range);
    EXPECT_TRUE(Location::makeRegion(f.region("farm1")).samePlace(Location(f.region("farm1"))));
    // The kind is part of the place: a player and that same player's hand are different places.
    EXPECT_FALSE(Location::makePlayer(f.state->player(0)).samePlace(Location::makePlayerHand(f.state->player(0))));
}

TEST(LocationTest, RegionRecordSavesItsOwnNeighboursOnly)
{
    Fixture f;
    RegionState& record = *f.state->regionState(f.region("farm1"));
    pb::RegionState saved;
    record.saveTo(saved);
    // The neighbour list is left out while the record has none of its own; has_adjacence() tells
    // "no list of its own" from a list that was loaded.
    EXPECT_FALSE(saved.has_adjacence());
    EXPECT_TRUE(saved.has_tokens());
    saved.mutable_adjacence()->add_neighbor_index(0);
    // Loading a list replaces the neighbours rather than adding to them: afterwards index 0 is the
    // only one, so mount1 does not count, and the next save writes exactly one entry.
    record.loadFrom(saved, *f.box);
    EXPECT_TRUE(record.isNeighbour(f.region("sea1")));
    EXPECT_FALSE(record.isNeighbour(f.region("mount1")));
    pb::RegionState again;
    record.saveTo(again);
    EXPECT_EQ(again.adjacence().neighbor_index_size(), 1);
}

TEST(LocationTest, ComboStackAndModifierMessages)
{
    Fixture f;
    ComboStack stack;
    pb::AvailableCombo m;
    // Coins and tokens that are not there stay unset instead of being written as zero or as an
    // empty message.
    stack.toPb(RacePowerComboID(1, 2), m);
    EXPECT_TRUE(m.has_combo_id());
    EXPECT_FALSE(m.has_nbrcoins());
    EXPECT_FALSE(m.has_tokens());

    pb::AttackModifier none;
    // Both modifiers write into the same message, so one check covers zero and negative coins:
    // neither sets the field.
    AttackModifier::withCoins(0)->toPb(none);
    AttackModifier::withCoins(-2)->toPb(none);
    EXPECT_FALSE(none.has_nbr_coins());
    const Token* dragon = f.box->tokensOfType("DragonToken")[0];
    pb::AttackModifier some;
    auto modifier = AttackModifier::withExtraTokens(Tokens{dragon});
    // The clone is a temporary that dies with this statement; the message keeps only token ids,
    // here one of type 17.
    AttackModifier::clone(modifier.get())->toPb(some);
    EXPECT_EQ(some.extra_token_id(0).token_type_id(), 17);
    some.set_nbr_coins(2);
    auto back = AttackModifier::fromPb(*f.state, some);
    EXPECT_EQ(back->coins, 2);
    // Pointers are compared: reading back resolves the id to the very token object of the box,
    // which is why fromPb needs the state.
    EXPECT_EQ(back->extraTokens, std::vector<const Token*>{dragon});
    EXPECT_EQ(AttackModifier::clone(nullptr), nullptr);
}

TEST(LocationTest, AttackPlanPoolKeepsThreeSpares)
{
    Fixture f;
    {
        // The inner scope ends the plans' lives, which is what gives them back to the pool before
        // the counts below.
        AttackPlan a = f.state->newAttackPlan(), b = f.state->newAttackPlan(), c = f.state->newAttackPlan(),
                   d = f.state->newAttackPlan();
        EXPECT_EQ(f.state->attackPlanPool().lent(), 4);
        // A move hands over the loan. Five handles exist now but four plans are lent, and the
        // emptied d must give nothing back when it dies.
        AttackPlan moved = std::move(d);
        EXPECT_TRUE(d.empty());
        EXPECT_EQ(f.state->attackPlanPool().lent(), 4);
    }
    EXPECT_EQ(f.state->attackPlanPool().lent(), 0);
    // Four plans came back and three are kept, so the pool's memory does not grow with the highest
    // number ever lent.
    EXPECT_EQ(f.state->attackPlanPool().spares(), 3u);
    AttackPlan again = f.state->newAttackPlan();
    EXPECT_EQ(again->tokens.size(), 0u);
    EXPECT_EQ(again->region, nullptr);
}

TEST(LocationTest, TokenPlacementCaptureAndHash)
{
    Fixture f(3, false);
    auto placement = TokenPlacement::capture(f.state->regionStates(), "LostTribeToken");
    EXPECT_EQ(placement->size(), 10u);
    EXPECT_EQ(placement->front().second, 1);
    auto same = TokenPlacement::capture(f.state->regionStates(), "LostTribeToken");
    // Equality and hash go by content, so two captures of an unchanged board must agree in both.
    EXPECT_TRUE(TokenPlacement::equals(*placement, *same));
    EXPECT_EQ(TokenPlacement::hash(*placement), TokenPlacement::hash(*same));
    // A fixed value for the empty placement: any change to how the hash starts shows up here.
    EXPECT_EQ(TokenPlacement::hash({}), 2216829733u);
    // The position within a pair must count. A hash that merely summed the numbers would give 3
    // for both and fail.
    EXPECT_NE(TokenPlacement::hash({{1, 2}}), TokenPlacement::hash({{2, 1}}));
}

TEST(PlayerTest, CombosListsAndMessages)
{
    Fixture f;
    RacePowerCombo* a = f.give(0, "Ratmen", "Alchemist");
    RacePowerCombo* b = f.give(0, "Human", "Hill");
    Player& p = *f.state->player(0);
    // Declining puts the combo at the back of the list, so b is now in front even though a was
    // given first.
    p.moveComboToDecline(a);
    EXPECT_EQ(p.liveCombos().back().get(), a);
    EXPECT_EQ(a->state(), RacePowerCombo::Declined);
    EXPECT_EQ(p.comboToReactivate(), a);
    EXPECT_EQ(p.liveComboNotInDecline(), b);
    // Null is accepted and discards nothing; both combos remain.
    p.discardCombo(nullptr);
    EXPECT_EQ(p.liveCombos().size(), 2u);

    pb::Player saved;
    p.saveTo(saved);
    EXPECT_FALSE(saved.has_assigned_tokens());
    EXPECT_TRUE(saved.has_tokens_in_hand());
    p.loadFrom(*f.box, saved);
    EXPECT_EQ(p.liveCombos().front().get(), b); // same combos, same objects
    // The id is copied before the reload, because a load in another order replaces the combo
    // objects and b must not be used after it.
    RacePowerComboID bId = b->comboId();
    saved.mutable_live_combo()->SwapElements(0, 1);
    p.loadFrom(*f.box, saved); // another order: new combos
    // The saved order was b, a; after the swap it is a, b, so b's id is now at the back. New
    // combos must also point to their player again.
    EXPECT_EQ(p.liveCombos().back()->comboId(), bId);
    EXPECT_EQ(p.liveCombos().back()->player(), &p);
}

TEST(ComboTest, MessageFormsAndLookupFailures)
{
    Fixture f;
    pb::Combo m;
    RacePowerComboID(1, 1).toPb(*m.mutable_id());
    // A message with an id and no decline field reads as Discarded.
    EXPECT_EQ(RacePowerCombo::fromPb(*f.box, m)->state(), RacePowerCombo::Discarded);
    // This field carries the state number itself, not a yes or no: 4 comes back as state 4.
    m.set_in_decline(4);
    m.set_turn_became_active(3);
    auto declined = RacePowerCombo::fromPb(*f.box, m);
    EXPECT_EQ(declined->state(), 4);
    EXPECT_EQ(declined->turnBecameActive(), 3);
    EXPECT_TRUE(declined->matchesPb(m));
    try {
        // Neither the race nor the power of this id can be found, and the error names the race: it
        // is looked up first.
        RacePowerCombo::make(*f.box, RacePowerComboID(0, 99));
        FAIL();
    } catch (const VRN::Exception& e) {
        EXPECT_EQ(e.message(), "Could not find race  in game box");
    }
    try {
        RacePowerCombo::make(*f.box, RacePowerComboID(1, 99));
        FAIL();
    } catch (const VRN::Exception& e) {
        EXPECT_EQ(e.message(), "Could not find power  in game box");
    }
    const VRN::DynObjectClass* troll = VRN::DynObjectClass::findByName("kvdm::TrollRace");
    // Without this check, two failed lookups would compare null with null and the next line would
    // pass.
    ASSERT_NE(troll, nullptr);
    EXPECT_EQ(RacePowerComboID(5, 3).getRaceClass(), troll);
    // Asking for the class of an unknown power gives null, where make() throws for the same id.
    EXPECT_EQ(RacePowerComboID(5, 99).getPowerClass(), nullptr);
    EXPECT_EQ(f.give(0, "Ratmen", "Alchemist")->minAttackTokens(), 1);
}

TEST(NotificationsTest, PayloadsOutliveTheirObjects)
{
    Fixture f;
    // A rolled 0 must differ from no roll, so the die goes in by pointer: null means that no die
    // was thrown.
    int32_t zero = 0;
    RegionAttackedNotification rolled(f.state->player(0), nullptr, f.region("farm1"), &zero, true);
    ASSERT_NE(rolled.dieValue, nullptr);
    EXPECT_EQ(*rolled.dieValue, 0);
    RegionAttackedNotification unrolled(f.state->player(0), nullptr, f.region("farm1"), nullptr, false);
    EXPECT_EQ(unrolled.dieValue, nullptr);
    EXPECT_EQ(rolled.getName(), "RegionAttacked");

    std::unique_ptr<ComboRemovedNotification> removed;
    {
        auto combo = RacePowerCombo::make(*f.box, RacePowerComboID(5, 3));
        // The combo dies at the end of this scope, so the notification must hold the id itself for
        // the check that follows.
        removed = std::make_unique<ComboRemovedNotification>(combo.get());
    }
    EXPECT_EQ(removed->comboId, RacePowerComboID(5, 3));

    LostTokensMovedToIgorNotification igor(nullptr);
    EXPECT_FALSE(igor.hasTokens());
    // A region added with a null token still counts for hasTokens().
    igor.add(f.region("hill1"), nullptr);
    igor.add(f.region("farm1"), nullptr);
    EXPECT_TRUE(igor.hasTokens());
    std::vector<int> order;
    igor.forEachRegion([&](const Region* r, const std::vector<const Token*>&) { order.push_back(r->index()); });
    // Regions are visited by index, not in the order added: hill1 (9) went in first, farm1 (3)
    // comes out first.
    EXPECT_EQ(order, (std::vector<int>{3, 9}));
    EXPECT_THROW(igor.forEachRegion(nullptr), std::bad_function_call);
}

TEST(NotificationsTest, CentreSinkReachesObserversByName)
{
    Fixture f;
    auto& centre = VRN::NotificationCenter::getInstance();
    int seen = 0;
    int observer = 0;
    // The address of observer serves only as a key. The centre is shared by the whole process and
    // the lambda refers to a local, so the observer must be removed before the test ends.
    centre.addObserver(&observer, "PlayerStateChanged", [&](void*, const VRN::Notification&) { ++seen; });
    f.state->setNotificationSink(notificationCenterSink(centre));
    f.state->setPlayerState(EPlayerState::PickCombo);
    centre.removeObserver(&observer, "PlayerStateChanged");
    EXPECT_EQ(seen, 1);
}

TEST(SingleDeviceOptionsTest, PlayersToMessageAndBack)
{
    auto human = std::make_shared<SingleDeviceGameOptions::PlayerAttributes>();
    human->setName("Ann");
    auto bot = std::make_shared<SingleDeviceGameOptions::PlayerAttributes>();
    bot->setBotType(0);
    SingleDeviceGameOptions options({human, bot});
    EXPECT_TRUE(options.useStandardBoard);
    pb::SingleDeviceGameOptions m;
    options.toMessage(m);
    ASSERT_EQ(m.player_attributes_size(), 2);
    // A bot is told by the presence of its descriptor, since bot type 0 is a valid value and could
    // not mean "human".
    EXPECT_FALSE(m.player_attributes(0).has_bot_descriptor());
    EXPECT_EQ(m.player_attributes(1).bot_descriptor().personality(), pb::BotDescriptor::DEFAULT_BOT);
    EXPECT_FALSE(m.player_attributes(1).has_name());
    // Merely calling the mutable accessor creates the descriptor, so Ann reads back as a bot; the
    // unset personality falls back to the default, type 0.
    m.mutable_player_attributes(0)->mutable_bot_descriptor(); // present, no personality
    SingleDeviceGameOptions back(m);
    ASSERT_EQ(back.playerAttributes.size(), 2u);
    ASSERT_NE(back.playerAttributes[0]->botType, nullptr);
    EXPECT_EQ(*back.playerAttributes[0]->botType, 0);
    EXPECT_EQ(back.playerAttributes[0]->name, "Ann");
    EXPECT_EQ(back.playerAttributes[1]->name, "");
    // The colours instance may be absent, so the default colour is checked only where there is
    // one.
    if (VRN::PlayerColors* colors = VRN::PlayerColors::getInstance()) {
        EXPECT_EQ(back.playerAttributes[1]->color, colors->getDefaultColor());
    }
    EXPECT_EQ(back.makeRandomGenerator(), nullptr);
}
