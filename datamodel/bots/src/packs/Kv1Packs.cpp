// The one list of packs the first-generation bot answers for; the packs' own
// answers are in packs/<pack>/.
#include "Kv1Answers.h"

namespace kv1bot {

// Ties each pack's name to the two functions that register its answers, one for components and one
// for tokens. The functions are declared here and defined in the packs' own files, so a changed
// signature there must be repeated here or the program no longer links. A new pack needs its two
// declarations and a row in the table.
void addBaseComponents(const Kv1AddComponent& add);
void addBaseTokens(const Kv1AddToken& add);
void addAshgroveComponents(const Kv1AddComponent& add);
void addAshgroveTokens(const Kv1AddToken& add);
void addTamsvelComponents(const Kv1AddComponent& add);
void addTamsvelTokens(const Kv1AddToken& add);
void addDunmarrowComponents(const Kv1AddComponent& add);
void addDunmarrowTokens(const Kv1AddToken& add);
void addQuillspireComponents(const Kv1AddComponent& add);
void addQuillspireTokens(const Kv1AddToken& add);
void addFenwhiskComponents(const Kv1AddComponent& add);
void addFenwhiskTokens(const Kv1AddToken& add);

const std::vector<Kv1PackAnswers>& kv1PackAnswers()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<Kv1PackAnswers> packs{
        {"base", &addBaseComponents, &addBaseTokens},
        {"ashgrove", &addAshgroveComponents, &addAshgroveTokens},
        {"tamsvel", &addTamsvelComponents, &addTamsvelTokens},
        {"dunmarrow", &addDunmarrowComponents, &addDunmarrowTokens},
        {"quillspire", &addQuillspireComponents, &addQuillspireTokens},
        {"fenwhisk", &addFenwhiskComponents, &addFenwhiskTokens},
    };
    return packs;
}

} // namespace kv1bot
