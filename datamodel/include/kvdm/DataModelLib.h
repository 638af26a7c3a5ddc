#pragma once
// The data-model library: has every content pack linked into the program
// register its pack, race and power classes by name (kvdm/PackRegistry.h)
// and keeps the fixed numbering of packs, races, powers and token types that
// saved games and game events carry.
#include <VRN/Library.h>

#include <map>
#include <string>
#include <vector>

namespace kvdm {

// Identifier <-> name table; slot 0 is the empty name.
class NameTable {
public:
    void set(int id, const std::string& name);
    int idOf(const std::string& name) const; // 0 when absent
    const std::string& nameOf(int id) const; // "" when out of range
    size_t size() const { return _names.size(); }

private:
    std::vector<std::string> _names{std::string()};
    std::map<std::string, int> _ids;
};

class KVDataModelLib : public VRN::Library<KVDataModelLib> {
public:
    int packIdOf(const std::string& className) const { return _packs.idOf(className); }
    int raceIdOf(const std::string& className) const { return _races.idOf(className); }
    int powerIdOf(const std::string& className) const { return _powers.idOf(className); }
    int tokenTypeIdOf(const std::string& typeName) const { return _tokenTypes.idOf(typeName); }

    const NameTable& packTable() const { return _packs; }
    const NameTable& raceTable() const { return _races; }
    const NameTable& powerTable() const { return _powers; }
    const NameTable& tokenTypeTable() const { return _tokenTypes; }

protected:
    void loadDependencies() override;
    void registerClasses() override;

private:
    friend class VRN::Library<KVDataModelLib>;
    KVDataModelLib();

    NameTable _packs, _races, _powers, _tokenTypes;
};

// The game family of every options object the rules make.
std::string gameFamilyId();

// Table lookups (Token identifiers and combo identifiers).
int tokenTypeIdOf(const std::string& typeName);
std::string raceClassNameOf(int raceId);
std::string powerClassNameOf(int powerId);

// The optional component packs by the names players see ("Ashgrove"), in
// table order; the base game is in every game and is not among them.
std::vector<std::string> optionalPackNames();
// The pack class ("kvdm::AshgroveComponentPack") named by such a name or by
// the class name, with or without "kvdm::", in any letter case; empty when
// no optional pack has that name.
std::string optionalPackClassName(const std::string& name);

} // namespace kvdm
