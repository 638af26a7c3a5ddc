#include "webservices/VRNUser.h"

#include "VRN/StringUtils.h"

#include <boost/log/trivial.hpp>

namespace VRN {

std::shared_ptr<VRNUser::PublicInformation> VRNUser::createPublicInformation()
{
    return std::make_shared<PublicInformation>();
}
std::shared_ptr<VRNUser::PrivateInformation> VRNUser::createPrivateInformation()
{
    return std::make_shared<PrivateInformation>();
}
std::shared_ptr<VRNUser::Partner> VRNUser::createPartner() { return std::make_shared<Partner>(); }
std::shared_ptr<VRNUser::BoardGame> VRNUser::createBoardGame() { return std::make_shared<BoardGame>(); }
std::shared_ptr<VRNUser::OnlineGame> VRNUser::createOnlineGame() { return std::make_shared<OnlineGame>(); }

std::shared_ptr<VRNUser::OnlineGame> VRNUser::getOnlineGame(const std::string& game, const std::string& variant) const
{
    for (const auto& entry : onlineGames)
        if (entry && entry->game == game && entry->variant == variant)
            return entry;
    return nullptr;
}

bool VRNUser::applyAvatar(const std::string& value, std::shared_ptr<PublicInformation>& pub)
{
    URL url;
    // Avatars are fetched later: only web addresses are kept.
    if (!url.parse(value) || (url.getScheme() != "http" && url.getScheme() != "https")) {
        BOOST_LOG_TRIVIAL(info) << "Invalid Avatar URL: " << value;
        return false;
    }
    if (!pub)
        pub = createPublicInformation();
    pub->avatar = url;
    return true;
}

bool VRNUser::decodeKey(const std::string& key, const std::string& value, std::shared_ptr<PublicInformation>& pub,
                        std::shared_ptr<PrivateInformation>& priv) const
{
    if (key == "avatar") {
        applyAvatar(value, pub);
        return true;
    }
    if (key == "country" || key == "language" || key == "email_valid" || key == "validated") {
        if (!pub)
            pub = createPublicInformation();
        if (key == "country")
            pub->country = value;
        else if (key == "language")
            pub->language = value;
        else if (key == "email_valid")
            pub->emailValid = StringUtils::toBool(value);
        else
            pub->validated = StringUtils::toBool(value);
        return true;
    }
    if (key == "email" || key == "coppa") {
        if (!priv)
            priv = createPrivateInformation();
        if (key == "email")
            priv->email = value;
        else
            priv->coppa = StringUtils::toBool(value);
        return true;
    }
    return false;
}

bool VRNUser::decodeUserKey(const std::string& key, const std::string& value)
{
    if (key == "user_id")
        id = StringUtils::toInt(value);
    else if (key == "login_name")
        loginName = value;
    else
        return false;
    return true;
}

bool VRNUser::decodePartnerKey(Partner& partner, const std::string& key, const std::string& value)
{
    if (key == "id")
        partner.id = StringUtils::toInt(value);
    else if (key == "partner_id")
        partner.partnerId = value;
    else if (key == "partner_user_id")
        partner.partnerUserId = value;
    else
        return false;
    return true;
}

bool VRNUser::decodeBoardGameKey(BoardGame& game, const std::string& key, const std::string& value)
{
    if (key == "code")
        game.code = value;
    else if (key == "name")
        game.name = value;
    else
        return false;
    return true;
}

bool VRNUser::decodeOnlineGameKey(OnlineGame& game, const std::string& key, const std::string& value)
{
    if (key == "game")
        game.game = value;
    else if (key == "variant")
        game.variant = value;
    else if (key == "nbgames")
        game.nbGames = StringUtils::toInt(value);
    else if (key == "karma")
        game.karma = StringUtils::toInt(value);
    else if (key == "rankscore")
        game.rankScore = StringUtils::toInt(value);
    else if (key == "rank")
        game.rank = StringUtils::toInt(value);
    else
        return false;
    return true;
}

} // namespace VRN
