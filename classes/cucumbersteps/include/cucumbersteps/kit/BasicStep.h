#pragma once
// The base of every step definition: the invocation of its body with the
// argument rules, and the googletest step whose failed assertions end the
// body with the library's report.
//
// Contract:
// - invoke stores the arguments, resets the argument cursor and runs the
//   body: a normal return is success, a declared pending step is pending
//   with its description, a std::exception is a failure with its text, a
//   thrown string or C string a failure with that text, anything else the
//   failure "Unknown exception".
// - getInvokeArg<T> reads the next captured group: "Parameter not found"
//   past the last one; numbers are read in the classic locale (leading white
//   space skipped, reading stops at the first character that cannot go on)
//   and "Cannot convert parameter" when nothing converts.
// - GTestStep initialises googletest once per process (throw on failure on,
//   break on failure off, catch exceptions on), so a failed assertion throws
//   at once, on whichever thread it runs.
#include "cucumbersteps/kit/StepRegistry.h"
#include "cucumbersteps/kit/StepTypes.h"

#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

namespace cucumber {
namespace internal {

class BasicStep {
public:
    virtual ~BasicStep() = default;
    InvokeResult invoke(const InvokeArgs& args);

protected:
    virtual InvokeResult invokeStepBody();
    virtual void body() = 0;
    void pending(const std::string& description = "");
    template <class T>
    T getInvokeArg();
    // The step's data table (empty when the step has none).
    const Table& getArgTable() const;

private:
    std::string nextArgText();

    const InvokeArgs* _args = nullptr;
    unsigned int _argIndex = 0;
    bool _pending = false;
    std::string _pendingDescription;
};

class GTestStep : public BasicStep {
protected:
    InvokeResult invokeStepBody() override;
};

template <>
inline std::string BasicStep::getInvokeArg<std::string>()
{
    return nextArgText();
}

template <class T>
T BasicStep::getInvokeArg()
{
    std::istringstream in(nextArgText());
    in.imbue(std::locale::classic());
    T value{};
    if (!(in >> value))
        throw std::invalid_argument("Cannot convert parameter");
    return value;
}

} // namespace internal
} // namespace cucumber
