#pragma once
// Account records as the account service describes them: the short
// identity (id, login name) and the full user with public and private
// information, linked partners, board games and per-game online standing.
//
// Contract:
// - Plain data held through std::shared_ptr; fields start at the defaults
//   below (a partner's id at -1).
// - Decoders fill them key by key with the helpers below: integers through
//   StringUtils::toInt, booleans true only for exactly "true".
// - Public and private information exist only once one of their keys was
//   decoded. An avatar is kept only when it parses as an http or https URL;
//   other values are logged ("Invalid Avatar URL: ...") and dropped.
#include "VRN/URL.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VRN {

class VRNIdentity {
public:
    VRNIdentity(int32_t id, std::string loginName) : id(id), loginName(std::move(loginName)) {}
    virtual ~VRNIdentity() = default;

    int32_t id;
    std::string loginName;
};

class VRNUser : public VRNIdentity {
public:
    struct PublicInformation {
        std::string country;
        std::string language;
        bool emailValid = false;
        URL avatar;
        bool validated = false;
    };
    struct PrivateInformation {
        std::string email;
        bool coppa = false;
    };
    struct Partner {
        int32_t id = -1;
        std::string partnerId;
        std::string partnerUserId;
    };
    struct BoardGame {
        std::string code;
        std::string name;
    };
    struct OnlineGame {
        std::string game;
        std::string variant;
        int32_t nbGames = 0;
        int32_t karma = 0;
        int32_t rankScore = 0;
        int32_t rank = 0;
    };

    VRNUser(int32_t id, std::string loginName) : VRNIdentity(id, std::move(loginName)) {}

    static std::shared_ptr<PublicInformation> createPublicInformation();
    static std::shared_ptr<PrivateInformation> createPrivateInformation();
    static std::shared_ptr<Partner> createPartner();
    static std::shared_ptr<BoardGame> createBoardGame();
    static std::shared_ptr<OnlineGame> createOnlineGame();

    void addPartner(std::shared_ptr<Partner> partner) { partners.push_back(std::move(partner)); }
    void addBoardGame(std::shared_ptr<BoardGame> game) { boardGames.push_back(std::move(game)); }
    void addOnlineGame(std::shared_ptr<OnlineGame> game) { onlineGames.push_back(std::move(game)); }
    // First entry with exactly this game code and variant; empty when none.
    std::shared_ptr<OnlineGame> getOnlineGame(const std::string& game, const std::string& variant) const;

    // Key-by-key filling of the user record ("user_id", "login_name") and of
    // its public and private parts (created on their first key), as the
    // decoders do while walking an answer. False for a key none of them has.
    bool decodeKey(const std::string& key, const std::string& value, std::shared_ptr<PublicInformation>& pub,
                   std::shared_ptr<PrivateInformation>& priv) const;
    bool decodeUserKey(const std::string& key, const std::string& value);
    static bool decodePartnerKey(Partner& partner, const std::string& key, const std::string& value);
    static bool decodeBoardGameKey(BoardGame& game, const std::string& key, const std::string& value);
    static bool decodeOnlineGameKey(OnlineGame& game, const std::string& key, const std::string& value);
    // The avatar rule: parsed into the public part (created then) or logged.
    static bool applyAvatar(const std::string& value, std::shared_ptr<PublicInformation>& pub);

    std::shared_ptr<PublicInformation> publicInformation;
    std::shared_ptr<PrivateInformation> privateInformation;
    std::vector<std::shared_ptr<Partner>> partners;
    std::vector<std::shared_ptr<BoardGame>> boardGames;
    std::vector<std::shared_ptr<OnlineGame>> onlineGames;
};

} // namespace VRN
