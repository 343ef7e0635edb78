#include "Json/JsonCodingError.hpp"

namespace quaymark {

QString JsonCodingError::description() const
{
    return codingPath.isEmpty() ? message : codingPath + QStringLiteral(": ") + message;
}

} // namespace quaymark
