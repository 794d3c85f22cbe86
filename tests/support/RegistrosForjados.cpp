/*
 * Seals an edited record again, with a plain digest in `selo` or with the given key in
 * `selo_hmac`. Either seal covers a compact dump of a copy without the excluded fields, while the
 * text returned is the whole record, indented.
 */
#include "RegistrosForjados.h"

#include <openssl/evp.h>

#include "Hexadecimal.h"

namespace {

std::string Compacto(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string SeladoComoAntes(nlohmann::json registro) {
    for (const char* campo : {"selo_hmac", "chave", "tipo", "selo"}) registro.erase(campo);
    nlohmann::json selado = registro;
    for (const char* campo : {"estado", "desfazer_sql"}) selado.erase(campo);
    const std::string texto = Compacto(selado);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(texto.data(), texto.size(), digest, &n, EVP_sha256(), nullptr);
    registro["selo"] = EmHexadecimal(digest, n);
    return registro.dump(2);
}

std::string SeladoCom(nlohmann::json registro, const ChaveDoSelo& chave, const std::string& idDaChave) {
    registro["chave"] = idDaChave;
    nlohmann::json selado = registro;
    // The copy was taken after `chave` was set, so the key's name is sealed; `estado`, left out of
    // the older digest, is covered here.
    for (const char* campo : {"selo_hmac", "desfazer_sql"}) selado.erase(campo);
    registro["selo_hmac"] = chave.Selar(Compacto(selado));
    return registro.dump(2);
}
