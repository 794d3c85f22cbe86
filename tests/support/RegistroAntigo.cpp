/*
 * Seals a record with a SHA-256 of its compact JSON and returns it indented, the digest in `selo`.
 */
#include "RegistroAntigo.h"

#include <openssl/evp.h>

#include "Hexadecimal.h"

std::string SeladoComoAntes(nlohmann::json registro) {
    for (const char* campo : {"selo_hmac", "chave", "tipo", "selo"}) registro.erase(campo);
    nlohmann::json selado = registro;
    // Both stay in the returned text but outside the digest, so changing them leaves it matching.
    for (const char* campo : {"estado", "desfazer_sql"}) selado.erase(campo);
    const std::string texto = selado.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(texto.data(), texto.size(), digest, &n, EVP_sha256(), nullptr);
    registro["selo"] = EmHexadecimal(digest, n);
    return registro.dump(2);
}
