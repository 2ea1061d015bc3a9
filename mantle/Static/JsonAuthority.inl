#pragma once

namespace Larkspan::Mantle {

template <class T>
bool JsonAuthority::TryRead(std::string_view json, T& obj) {
    return TryReadTyped(TypeOf<T>(), json, &obj);
}
template <class T>
bool JsonAuthority::TryRead(TextReader& reader, T& obj) {
    return TryReadTyped(TypeOf<T>(), reader, &obj);
}
template <class T>
bool JsonAuthority::TryPopulate(std::string_view json, T& obj) {
    return TryPopulateTyped(TypeOf<T>(), json, &obj);
}
template <class T>
bool JsonAuthority::TryPopulate(TextReader& reader, T& obj) {
    return TryPopulateTyped(TypeOf<T>(), reader, &obj);
}

}  // namespace Larkspan::Mantle
