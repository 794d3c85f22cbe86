#include "LeitorEcf.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include "ArquivoComum.h"

namespace {

// Must stay well above kMaiorLinha + 1: LerLinha moves an unfinished line to the front and reads
// into what is left, and a read into no space would look like the end of the file.
constexpr std::size_t kBuffer = std::size_t{1} << 18;
// The longest record read has 268 characters; a longer line of a skipped type is still text, and
// past this it is not the printer's file at all (and is never held whole).
constexpr std::size_t kMaiorLinha = 1024;

// The place of each record type in the file: the printer writes them in this order.
int Ordem(std::string_view tipo) {
    if (tipo == "E01") return 1;
    if (tipo == "E12") return 12;
    if (tipo == "E13") return 13;
    if (tipo == "E14") return 14;
    if (tipo == "E15") return 15;
    if (tipo == "E16") return 16;
    // Zero marks a type that is not decoded: Proximo counts it and goes on, without checking its
    // place in the order.
    return 0;
}

std::string Aspas(std::string_view t) { return "'" + std::string(t) + "'"; }

bool Controle(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A control byte where the printer writes only text.
std::string NaoETexto(unsigned char c, std::size_t coluna) {
    char t[8];
    std::snprintf(t, sizeof t, "0x%02X", c);
    return std::string("o byte ") + t + " na coluna " + std::to_string(coluna) +
           " não é texto: não é o arquivo de texto da impressora";
}

static_assert(std::endian::native == std::endian::little, "eight bytes read as a word hold the first in its lowest");

// Whether all eight bytes of x are digits: each has 3 in its high half, and still has it plus 6.
bool OitoDigitos(std::uint64_t x) {
    constexpr std::uint64_t kAltas = 0xF0F0F0F0F0F0F0F0;
    return ((x & kAltas) | (((x + 0x0606060606060606) & kAltas) >> 4)) == 0x3333333333333333;
}

// The number the eight digits of x write: pairs, then fours, then the eight, each step one multiply.
std::uint64_t ValorDeOito(std::uint64_t x) {
    x -= 0x3030303030303030;
    x = x * 10 + (x >> 8);
    return (((x & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((x >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
           32;
}

// Whether the line has a control character, eight bytes at a time: every byte of the file passes here.
bool TemControle(std::string_view t) {
    constexpr std::uint64_t kUns = 0x0101010101010101, kAltos = 0x8080808080808080;
    std::size_t i = 0;
    for (; i + 8 <= t.size(); i += 8) {
        std::uint64_t x;
        std::memcpy(&x, t.data() + i, sizeof x);
        const std::uint64_t y = x ^ (kUns * 0x7F);  // the bytes 0x7F of x are the zero bytes of y
        // Some byte of x below 0x20, or zero in y, leaves a high bit set here, and only then.
        if ((((x - kUns * 0x20) & ~x) | ((y - kUns) & ~y)) & kAltos) return true;
    }
    for (; i < t.size(); ++i)
        if (Controle(static_cast<unsigned char>(t[i]))) return true;
    return false;
}

// The fields of one line, by their 1-based position and size, with the error that names each. In
// a line with a control byte, the field that holds it is named in its error before it is read.
class Campos {
public:
    Campos(std::string_view linha, const LeitorEcf& leitor, bool controle)
        : l_(linha), leitor_(leitor), controle_(controle) {}

    std::string_view Bruto(int inicio, int tamanho, const char* campo) const {
        const std::string_view v = l_.substr(static_cast<std::size_t>(inicio - 1), static_cast<std::size_t>(tamanho));
        if (controle_) [[unlikely]]
            SoTextoEm(v, inicio, campo);
        return v;
    }
    // A field the reader does not keep: only that it is text.
    void SoTexto(int inicio, int tamanho, const char* campo) const {
        if (controle_) Bruto(inicio, tamanho, campo);
    }
    // An alphanumeric field without its blank padding.
    void Texto(std::string& destino, int inicio, int tamanho, const char* campo) const {
        std::string_view v = Bruto(inicio, tamanho, campo);
        // Eight blanks at a time first: a description is mostly padding.
        while (v.size() >= 8 && v.substr(v.size() - 8) == "        ") v.remove_suffix(8);
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
        destino.assign(v.data(), v.size());
    }
    std::int64_t Numero(int inicio, int tamanho, const char* campo) const {
        const std::string_view v = Bruto(inicio, tamanho, campo);
        std::int64_t n = 0;
        std::size_t i = 0;
        // Eight digits at a time while the field has them; a byte that is not one is named below.
        for (; i + 8 <= v.size(); i += 8) {
            std::uint64_t x;
            std::memcpy(&x, v.data() + i, sizeof x);
            if (!OitoDigitos(x)) break;
            n = n * 100000000 + ValorDeOito(x);
        }
        for (char c : v.substr(i)) {
            if (c < '0' || c > '9') throw leitor_.ErroNoCampo(campo, Aspas(v) + " não é número");
            n = n * 10 + (c - '0');
        }
        return n;
    }
    int Inteiro(int inicio, int tamanho, const char* campo) const {
        return static_cast<int>(Numero(inicio, tamanho, campo));
    }
    // Digits kept as text, leading zeros included.
    std::string Digitos(int inicio, int tamanho, const char* campo) const {
        Numero(inicio, tamanho, campo);
        return std::string(Bruto(inicio, tamanho, campo));
    }
    // An amount with two implied decimals.
    Currency Dinheiro(int inicio, int tamanho, const char* campo) const {
        return Currency::FromCount(Numero(inicio, tamanho, campo) * 100);
    }
    NumeroDecimal Decimal(int inicio, int tamanho, int casas, const char* campo) const {
        return {Numero(inicio, tamanho, campo), casas};
    }
    // A date in AAAAMMDD; blank (or zeros) when the printer has none.
    std::optional<DataEcf> DataOpcional(int inicio, const char* campo) const {
        const std::string_view v = Bruto(inicio, 8, campo);
        if (v == "        " || v == "00000000") return std::nullopt;
        return Data(inicio, campo);
    }
    DataEcf Data(int inicio, const char* campo) const {
        const std::string_view v = Bruto(inicio, 8, campo);
        const bool digitos = std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digitos) {
            const auto n = Numero(inicio, 8, campo);
            const DataEcf d{std::chrono::year(static_cast<int>(n / 10000)),
                            std::chrono::month(static_cast<unsigned>(n / 100 % 100)),
                            std::chrono::day(static_cast<unsigned>(n % 100))};
            if (d.ok() && n / 10000 >= 1900) return d;
        }
        throw leitor_.ErroNoCampo(campo, Aspas(v) + " não é uma data (AAAAMMDD)");
    }
    // A time in HHMMSS; blank when the printer has none.
    std::optional<HoraEcf> Hora(int inicio, const char* campo) const {
        const std::string_view v = Bruto(inicio, 6, campo);
        if (v == "      ") return std::nullopt;
        const bool digitos = std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digitos) {
            const auto n = Numero(inicio, 6, campo);
            const auto h = n / 10000, m = n / 100 % 100, s = n % 100;
            if (h < 24 && m < 60 && s < 60) return HoraEcf(h * 3600 + m * 60 + s);
        }
        throw leitor_.ErroNoCampo(campo, Aspas(v) + " não é uma hora (HHMMSS)");
    }
    // A one-letter field that holds one of `aceitos`.
    char Indicador(int posicao, const char* campo, std::string_view aceitos) const {
        const std::string_view v = Bruto(posicao, 1, campo);
        if (aceitos.find(v[0]) == std::string_view::npos) {
            std::string lista;
            for (char a : aceitos)
                lista += (lista.empty() ? "" : ", ") + (a == ' ' ? std::string("branco") : std::string(1, a));
            throw leitor_.ErroNoCampo(campo, Aspas(v) + " não é um de: " + lista);
        }
        return v[0];
    }

private:
    // Out of the way of every field's read: only a line that is not text comes here.
    [[gnu::noinline, gnu::cold]] void SoTextoEm(std::string_view v, int inicio, const char* campo) const {
        for (std::size_t i = 0; i < v.size(); ++i)
            if (Controle(static_cast<unsigned char>(v[i])))
                throw leitor_.ErroNoCampo(campo, NaoETexto(static_cast<unsigned char>(v[i]),
                                                           static_cast<std::size_t>(inicio) + i));
    }

    std::string_view l_;
    const LeitorEcf& leitor_;
    bool controle_;
};

// Keeps the record when it already has type T, so its strings can reuse their memory. Nothing is
// cleared, so Ler has to assign every field, or a value from the previous line would remain.
template <class T>
T& Reutilizar(RegistroEcf& r) {
    if (!std::holds_alternative<T>(r)) r.emplace<T>();
    return std::get<T>(r);
}

}  // namespace

LeitorEcf::LeitorEcf(const std::filesystem::path& caminho, FiltroEcf filtro)
    : nome_(caminho.filename().string()), filtro_(std::move(filtro)),
      buffer_(std::make_unique_for_overwrite<char[]>(kBuffer)) {
    fd_ = std::make_shared<const Descritor>(AbrirArquivoComum(caminho, nome_));
}

LeitorEcf::LeitorEcf(std::istream& entrada, std::string nome, FiltroEcf filtro)
    : entrada_(&entrada), nome_(std::move(nome)), filtro_(std::move(filtro)),
      buffer_(std::make_unique_for_overwrite<char[]>(kBuffer)) {}

LeitorEcf::LeitorEcf(const LeitorEcf& ate, std::int64_t inicio)
    : fd_(ate.fd_), nome_(ate.nome_), filtro_(ate.filtro_), buffer_(std::make_unique_for_overwrite<char[]>(kBuffer)) {
    base_ = inicio;
    ultimoTipo_ = ate.ultimoTipo_;
    temE01_ = ate.temE01_;
    linhaCooZero_ = ate.linhaCooZero_;
    e01_ = ate.e01_;
    reducoes_ = ate.reducoes_;
    crzPassam_ = ate.crzPassam_;
    cooForaSemReducao_ = ate.cooForaSemReducao_;
}

LeitorEcf::~LeitorEcf() = default;

void LeitorEcf::Falhar(const std::string& motivo) const {
    throw Erro(nome_ + ", linha " + std::to_string(linha_) + ": " + motivo);
}

void LeitorEcf::FalharNoControle(bool comRegistro) const {
    const auto c = static_cast<unsigned char>(texto_[controle_ - 1]);
    if (!comRegistro) Falhar(NaoETexto(c, controle_));
    throw Erro(nome_ + ", linha " + std::to_string(linha_) + ", registro " + std::string(texto_.substr(0, 3)) + ": " +
               NaoETexto(c, controle_));
}

// Returns the error instead of throwing it, so the caller writes the throw. The record type comes
// from the current line, so it must be called before the next line is read.
Erro LeitorEcf::ErroNoCampo(const std::string& campo, const std::string& motivo) const {
    return Erro(nome_ + ", linha " + std::to_string(linha_) + ", registro " + std::string(texto_.substr(0, 3)) +
                ", campo " + campo + ": " + motivo);
}

bool LeitorEcf::LerLinha() {
    for (;;) {
        if (limite_ >= 0 && Posicao() >= limite_) return false;
        char* b = buffer_.get();
        const void* nl = std::memchr(b + inicio_, '\n', fim_ - inicio_);
        std::size_t fimLinha = 0;
        if (nl) {
            fimLinha = static_cast<std::size_t>(static_cast<const char*>(nl) - b);
        } else if (acabou_) {
            if (inicio_ == fim_) return false;
            fimLinha = fim_;  // the last line, without its CR/LF
        } else {
            const std::size_t resto = fim_ - inicio_;
            if (resto > kMaiorLinha + 1) {
                ++linha_;
                Falhar("a linha passa de " + std::to_string(kMaiorLinha) +
                       " bytes: não é o arquivo de texto da impressora");
            }
            std::memmove(b, b + inicio_, resto);
            base_ += static_cast<std::int64_t>(inicio_);
            inicio_ = 0;
            fim_ = resto;
            std::ptrdiff_t lidos = 0;
            if (fd_) {
                lidos = fd_->LerEm(b + fim_, kBuffer - fim_, base_ + static_cast<std::int64_t>(fim_));
            } else {
                entrada_->read(b + fim_, static_cast<std::streamsize>(kBuffer - fim_));
                lidos = entrada_->bad() ? -1 : static_cast<std::ptrdiff_t>(entrada_->gcount());
            }
            if (lidos < 0) {
                ++linha_;
                Falhar("não foi possível ler o arquivo");
            }
            fim_ += static_cast<std::size_t>(lidos);
            if (lidos == 0) acabou_ = true;
            continue;
        }
        const bool primeiraDoArquivo = base_ == 0 && inicio_ == 0;
        texto_ = std::string_view(b + inicio_, fimLinha - inicio_);
        inicio_ = std::min(fimLinha + 1, fim_);
        if (!texto_.empty() && texto_.back() == '\r') texto_.remove_suffix(1);
        ++linha_;
        // A text editor's mark of the encoding, which the printer never writes, would be read as
        // the first record's type.
        if (primeiraDoArquivo && texto_.starts_with("\xEF\xBB\xBF"))
            Falhar("o arquivo começa com a marca de UTF-8 (BOM, bytes EF BB BF), que o arquivo da impressora não "
                   "tem: use o arquivo como a impressora o gerou, ou salve-o sem BOM");
        if (primeiraDoArquivo && (texto_.starts_with("\xFF\xFE") || texto_.starts_with("\xFE\xFF")))
            Falhar("o arquivo começa com a marca de UTF-16 (BOM), e o arquivo da impressora é texto ASCII: use o "
                   "arquivo como a impressora o gerou");
        if (texto_.size() > kMaiorLinha)
            Falhar("a linha passa de " + std::to_string(kMaiorLinha) +
                   " bytes: não é o arquivo de texto da impressora");
        if (texto_.empty()) {
            if (linhaVazia_ == 0) linhaVazia_ = linha_;
            continue;
        }
        if (linhaVazia_ != 0) {
            linha_ = linhaVazia_;
            Falhar("linha vazia");
        }
        temTexto_ = true;
        controle_ = 0;
        if (TemControle(texto_))
            for (std::size_t i = 0; i < texto_.size() && controle_ == 0; ++i)
                if (Controle(static_cast<unsigned char>(texto_[i]))) controle_ = i + 1;
        return true;
    }
}

const RegistroE12* LeitorEcf::ReducaoDoCoo(int coo) const {
    if (linhaCooZero_ != 0) {
        for (const RegistroE12& r : reducoes_)
            if (r.coo == 0)
                throw Erro(nome_ + ", linha " + std::to_string(linhaCooZero_) +
                           ", registro E12, campo COO: a redução de CRZ " + std::to_string(r.crz) +
                           " não traz o seu COO, e sem ele os documentos não se ligam às reduções");
    }
    const auto it = std::lower_bound(reducoes_.begin(), reducoes_.end(), coo,
                                     [](const RegistroE12& r, int c) { return r.coo < c; });
    return it == reducoes_.end() ? nullptr : &*it;
}

namespace {

// Both ends are included, and a bound that is not set leaves that side open.
bool Dentro(const FiltroEcf& f, DataEcf d) { return (!f.de || d >= *f.de) && (!f.ate || d <= *f.ate); }

}  // namespace

// Decides whether the record just read falls in the period. A document follows the movement date
// of its reduction, not its own date, so a coupon issued after midnight stays with the day it was
// closed in.
bool LeitorEcf::Passa() {
    if (!filtro_.de && !filtro_.ate) return true;
    const auto reducaoPassa = [&](const RegistroE12& r) { return Dentro(filtro_, r.dataMovimento); };
    return std::visit(
        [&](const auto& r) -> bool {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, RegistroE01>) {
                return true;
            } else if constexpr (std::is_same_v<T, RegistroE12>) {
                return reducaoPassa(r);
            } else if constexpr (std::is_same_v<T, RegistroE13>) {
                // The binary search works because Ler accepts only ascending CRZ values, so
                // crzPassam_ is filled in order.
                return std::binary_search(crzPassam_.begin(), crzPassam_.end(), r.crz);
            } else {
                if (const RegistroE12* z = ReducaoDoCoo(r.coo)) return reducaoPassa(*z);
                if constexpr (std::is_same_v<T, RegistroE14>) {
                    const bool passa = Dentro(filtro_, r.dataInicio);
                    // Items carry no date, so the COO of a refused coupon is kept for the E15
                    // lines that come later.
                    if (!passa) cooForaSemReducao_.insert(r.coo);
                    return passa;
                } else if constexpr (std::is_same_v<T, RegistroE15>) {
                    // An item passes unless its coupon was refused, so an item with no coupon in
                    // the file passes too.
                    return !cooForaSemReducao_.contains(r.coo);
                } else {
                    // With neither a reduction nor a date there is nothing to judge by, and the
                    // record is kept.
                    return !r.dataFinal || Dentro(filtro_, *r.dataFinal);
                }
            }
        },
        registro_);
}

void LeitorEcf::Ler(std::string_view tipo) {
    const Campos c(texto_, *this, controle_ != 0);
    const auto tamanho = [&](std::initializer_list<std::size_t> aceitos) {
        if (std::find(aceitos.begin(), aceitos.end(), texto_.size()) != aceitos.end()) return;
        // Where the fields are not in their places, a byte that is not text says more than the length.
        if (controle_) FalharNoControle(true);
        std::string lista;
        for (std::size_t a : aceitos) lista += (lista.empty() ? "" : " ou ") + std::to_string(a);
        const bool acentos =
            std::any_of(texto_.begin(), texto_.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
        throw Erro(nome_ + ", linha " + std::to_string(linha_) + ", registro " + std::string(tipo) + ": a linha tem " +
                   std::to_string(texto_.size()) + " bytes, e o registro tem " + lista +
                   (acentos ? " (uma letra acentuada em UTF-8 ocupa dois bytes)" : ""));
    };
    const auto impressora = [&] {
        const std::string_view serie = c.Bruto(4, 20, "número de fabricação");
        c.SoTexto(24, 1, "MF adicional");
        c.SoTexto(25, 20, "modelo do ECF");
        std::string_view limpa = serie;
        while (!limpa.empty() && limpa.back() == ' ') limpa.remove_suffix(1);
        if (limpa != e01_.numeroFabricacao)
            throw ErroNoCampo("número de fabricação",
                              Aspas(limpa) + " não é a impressora do registro E01, " + Aspas(e01_.numeroFabricacao));
    };
    if (tipo == "E01") {
        tamanho({166});
        RegistroE01& r = Reutilizar<RegistroE01>(registro_);
        c.Texto(r.numeroFabricacao, 4, 20, "número de fabricação");
        if (r.numeroFabricacao.empty()) throw ErroNoCampo("número de fabricação", "em branco");
        if (!filtro_.numeroFabricacao.empty() && r.numeroFabricacao != filtro_.numeroFabricacao)
            throw ErroNoCampo("número de fabricação", "o arquivo é da impressora " + Aspas(r.numeroFabricacao) +
                                                          ", e não da " + Aspas(filtro_.numeroFabricacao) + " pedida");
        c.Texto(r.mfAdicional, 24, 1, "MF adicional");
        c.Texto(r.tipoEcf, 25, 7, "tipo do ECF");
        c.Texto(r.marca, 32, 20, "marca");
        c.Texto(r.modelo, 52, 20, "modelo");
        c.Texto(r.versaoSb, 72, 10, "versão do SB");
        r.dataSb = c.DataOpcional(82, "data da gravação do SB");
        r.horaSb = c.Hora(90, "hora da gravação do SB");
        r.numeroSequencial = c.Inteiro(96, 3, "número sequencial do ECF");
        r.cnpj = c.Digitos(99, 14, "CNPJ do usuário");
        c.Texto(r.comandoGeracao, 113, 3, "comando de geração");
        r.crzInicial = c.Inteiro(116, 6, "CRZ inicial");
        r.crzFinal = c.Inteiro(122, 6, "CRZ final");
        r.dataInicial = c.DataOpcional(128, "data inicial");
        r.dataFinal = c.DataOpcional(136, "data final");
        c.Texto(r.versaoBiblioteca, 144, 8, "versão da biblioteca");
        c.Texto(r.versaoAto, 152, 15, "versão do Ato/COTEPE");
        e01_ = r;
        temE01_ = true;
    } else if (tipo == "E12") {
        tamanho({101, 100});
        impressora();
        RegistroE12& r = Reutilizar<RegistroE12>(registro_);
        r.numeroUsuario = c.Inteiro(45, 2, "número do usuário");
        r.crz = c.Inteiro(47, 6, "CRZ");
        r.coo = c.Inteiro(53, 6, "COO");
        r.cro = c.Inteiro(59, 6, "CRO");
        r.dataMovimento = c.Data(65, "data do movimento");
        r.dataEmissao = c.DataOpcional(73, "data de emissão");
        r.horaEmissao = c.Hora(81, "hora de emissão");
        r.vendaBruta = c.Dinheiro(87, 14, "venda bruta diária");
        r.incidenciaDescontoIssqn =
            texto_.size() == 101 ? c.Indicador(101, "incidência de desconto ISSQN", "SN ") : ' ';
        if (!reducoes_.empty()) {
            const RegistroE12& antes = reducoes_.back();
            if (r.crz <= antes.crz)
                throw ErroNoCampo("CRZ", "a CRZ " + std::to_string(r.crz) + " vem depois da CRZ " +
                                             std::to_string(antes.crz) + ": as reduções não estão em ordem");
            if (r.coo != 0 && r.coo <= antes.coo)
                throw ErroNoCampo("COO", "o COO " + std::to_string(r.coo) + " da CRZ " + std::to_string(r.crz) +
                                             " não passa do COO " + std::to_string(antes.coo) + " da redução anterior");
        }
        if (r.coo == 0 && linhaCooZero_ == 0) linhaCooZero_ = linha_;
        reducoes_.push_back(r);
        if (Dentro(filtro_, r.dataMovimento)) crzPassam_.push_back(r.crz);
    } else if (tipo == "E13") {
        tamanho({72});
        impressora();
        RegistroE13& r = Reutilizar<RegistroE13>(registro_);
        r.numeroUsuario = c.Inteiro(45, 2, "número do usuário");
        r.crz = c.Inteiro(47, 6, "CRZ");
        c.Texto(r.totalizador, 53, 7, "totalizador parcial");
        if (r.totalizador.empty()) throw ErroNoCampo("totalizador parcial", "em branco");
        r.valor = c.Dinheiro(60, 13, "valor acumulado");
    } else if (tipo == "E14") {
        tamanho({191});
        impressora();
        RegistroE14& r = Reutilizar<RegistroE14>(registro_);
        r.numeroUsuario = c.Inteiro(45, 2, "número do usuário");
        r.ccf = c.Inteiro(47, 6, "CCF");
        r.coo = c.Inteiro(53, 6, "COO");
        r.dataInicio = c.Data(59, "data de início da emissão");
        r.subtotal = c.Dinheiro(67, 14, "subtotal do documento");
        r.desconto = c.Dinheiro(81, 13, "desconto sobre subtotal");
        r.tipoDesconto = c.Indicador(94, "indicador do tipo de desconto", "VP ");
        r.acrescimo = c.Dinheiro(95, 13, "acréscimo sobre subtotal");
        r.tipoAcrescimo = c.Indicador(108, "indicador do tipo de acréscimo", "VP ");
        r.totalLiquido = c.Dinheiro(109, 14, "valor total líquido");
        r.cancelado = c.Indicador(123, "indicador de cancelamento", "SN") == 'S';
        r.acrescimoCancelado = c.Dinheiro(124, 13, "cancelamento de acréscimo no subtotal");
        r.ordemDescontoAcrescimo = c.Indicador(137, "ordem de aplicação de desconto e acréscimo", "DA ");
        c.Texto(r.nomeAdquirente, 138, 40, "nome do adquirente");
        r.cpfCnpjAdquirente = c.Digitos(178, 14, "CPF/CNPJ do adquirente");
    } else if (tipo == "E15") {
        tamanho({267, 268});
        impressora();
        RegistroE15& r = Reutilizar<RegistroE15>(registro_);
        // A line of 268 characters has the own-production indicator at 266, and the two decimal
        // counts one place later.
        const int extra = texto_.size() == 268 ? 1 : 0;
        const int casasQtde = c.Inteiro(266 + extra, 1, "casas decimais da quantidade");
        const int casasValor = c.Inteiro(267 + extra, 1, "casas decimais de valor unitário");
        r.numeroUsuario = c.Inteiro(45, 2, "número do usuário");
        r.coo = c.Inteiro(47, 6, "COO");
        r.ccf = c.Inteiro(53, 6, "CCF");
        r.numeroItem = c.Inteiro(59, 3, "número do item");
        c.Texto(r.codigo, 62, 14, "código do produto ou serviço");
        c.Texto(r.descricao, 76, 100, "descrição");
        r.quantidade = c.Decimal(176, 7, casasQtde, "quantidade");
        c.Texto(r.unidade, 183, 3, "unidade");
        r.valorUnitario = c.Decimal(186, 8, casasValor, "valor unitário");
        r.desconto = c.Dinheiro(194, 8, "desconto sobre item");
        r.acrescimo = c.Dinheiro(202, 8, "acréscimo sobre item");
        r.totalLiquido = c.Dinheiro(210, 14, "valor total líquido");
        c.Texto(r.totalizador, 224, 7, "totalizador parcial");
        r.cancelamento = c.Indicador(231, "indicador de cancelamento", "SNP");
        r.quantidadeCancelada = c.Decimal(232, 7, casasQtde, "quantidade cancelada");
        r.valorCancelado = c.Dinheiro(239, 13, "valor cancelado");
        r.acrescimoCancelado = c.Dinheiro(252, 13, "cancelamento de acréscimo no item");
        r.arredondamentoOuTruncamento = c.Indicador(265, "indicador de arredondamento ou truncamento", "AT ");
        r.producaoPropria = extra ? c.Indicador(266, "indicador de produção própria ou de terceiro", "PT ") : ' ';
    } else {
        tamanho({90, 84});
        impressora();
        RegistroE16& r = Reutilizar<RegistroE16>(registro_);
        // A line of 84 characters has no CRZ field: the fields after it start six places earlier.
        const int semCrz = texto_.size() == 84 ? 6 : 0;
        r.numeroUsuario = c.Inteiro(45, 2, "número do usuário");
        r.coo = c.Inteiro(47, 6, "COO");
        r.gnf = c.Inteiro(53, 6, "GNF");
        r.grg = c.Inteiro(59, 6, "GRG");
        r.cdc = c.Inteiro(65, 4, "CDC");
        r.crz = semCrz ? 0 : c.Inteiro(69, 6, "CRZ");
        c.Texto(r.denominacao, 75 - semCrz, 2, "denominação");
        r.dataFinal = c.DataOpcional(77 - semCrz, "data final de emissão");
        r.horaFinal = c.Hora(85 - semCrz, "hora final de emissão");
    }
}

RegistroEcf* LeitorEcf::Proximo() {
    while (LerLinha()) {
        const std::string_view tipo = texto_.substr(0, 3);
        const auto letraOuDigito = [](char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z'); };
        const bool comTipo = tipo.size() == 3 && tipo[0] == 'E' && letraOuDigito(tipo[1]) && letraOuDigito(tipo[2]);
        if (controle_ && !comTipo) FalharNoControle(false);
        if (texto_.size() < 3) Falhar("a linha não tem tipo de registro");
        if (!comTipo) Falhar(Aspas(tipo) + " não é um tipo de registro do arquivo da impressora");
        if (!temE01_ && tipo != "E01") Falhar("registro " + std::string(tipo) + " antes do registro E01");
        if (temE01_ && tipo == "E01") Falhar("registro E01 repetido: o arquivo tem um só");
        const int ordem = Ordem(tipo);
        if (ordem == 0) {
            // A record not read is still text: its fields are not known, its type is.
            if (controle_) FalharNoControle(true);
            ++ignorados_[std::string(tipo)];
            continue;
        }
        if (ordem < ultimoTipo_)
            Falhar("registro " + std::string(tipo) +
                   " depois de registros de tipo posterior: o arquivo não está na ordem");
        ultimoTipo_ = ordem;
        if (primeiroTipo_ == 0) primeiroTipo_ = ordem;
        Ler(tipo);
        if (controle_) FalharNoControle(true);
        if (Passa()) return &registro_;
    }
    if (linhaVazia_ == 0 && !temE01_) throw Erro(nome_ + ": o arquivo está vazio");
    if (!temE01_) throw Erro(nome_ + ": o arquivo só tem linhas vazias");
    return nullptr;
}

namespace {

// An item of a grouped read, as the confrontation takes it: its quantities and price in money's
// four decimals, exactly, which the line's own decimals may exceed.
void ConferirCasas(const LeitorEcf& leitor, const RegistroE15& item) {
    const auto conferir = [&](const NumeroDecimal& n, const char* campo) {
        if (!n.CabeEmQuatroCasas())
            throw leitor.ErroNoCampo(campo, n.Texto() + " (" + std::to_string(n.casas) +
                                                " casas decimais) não cabe em quatro casas decimais");
    };
    conferir(item.quantidade, "quantidade");
    conferir(item.valorUnitario, "valor unitário");
    conferir(item.quantidadeCancelada, "quantidade cancelada");
}

// Where a run of items or a document goes: the documents of a day of the file (by its place among
// the days; none: those after the last reduction) and, for items, their coupon among them.
struct Destino {
    std::optional<std::size_t> dia;
    std::optional<std::size_t> cupom;
};

// The items that wait in `fila` in a vector of their exact size, instead of one grown item by item.
std::vector<RegistroE15> NoTamanho(std::vector<RegistroE15>& fila) {
    std::vector<RegistroE15> itens;
    itens.reserve(fila.size());
    std::move(fila.begin(), fila.end(), std::back_inserter(itens));
    fila.clear();
    return itens;
}

// What passes the filter grouped by reduction, record by record as a reader gives them.
class Agrupamento {
public:
    void Guardar(const LeitorEcf& leitor, RegistroEcf& r) {
        // The items of one coupon come one after another: they wait and go to their coupon at once.
        if (!std::holds_alternative<RegistroE15>(r) ||
            (!itens_.empty() && std::get<RegistroE15>(r).coo != itens_.front().coo))
            GuardarItens(leitor);
        std::visit(
            [&](auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, RegistroE01>) {
                    a_.identificacao = std::move(v);
                } else if constexpr (std::is_same_v<T, RegistroE12>) {
                    const std::vector<RegistroE12>& lidas = leitor.Reducoes();
                    std::optional<int> anterior;
                    if (lidas.size() > 1) anterior = lidas[lidas.size() - 2].coo;
                    diaDaCrz_[v.crz] = a_.dias.size();
                    a_.dias.push_back({std::move(v), anterior, {}, {}});
                } else if constexpr (std::is_same_v<T, RegistroE13>) {
                    const auto it = diaDaCrz_.find(v.crz);
                    if (it == diaDaCrz_.end())
                        throw leitor.ErroNoCampo("CRZ", "não há registro E12 da CRZ " + std::to_string(v.crz));
                    a_.dias[it->second].totalizadores.push_back(std::move(v));
                } else if constexpr (std::is_same_v<T, RegistroE14>) {
                    Destino d = DestinoDe(leitor, v.coo, false);
                    DocumentosEcf& docs = Documentos(d);
                    d.cupom = docs.cupons.size();
                    cupomDoCoo_[v.coo] = d;
                    docs.cupons.push_back({std::move(v), {}});
                } else if constexpr (std::is_same_v<T, RegistroE15>) {
                    ConferirCasas(leitor, v);
                    itens_.push_back(std::move(v));
                } else {
                    Guardar(DestinoDe(leitor, v.coo, false), std::move(v));
                }
            },
            r);
    }

    void GuardarItens(const LeitorEcf& leitor) {
        if (!itens_.empty()) Guardar(DestinoDe(leitor, itens_.front().coo, true), NoTamanho(itens_));
    }

    // Where the items (or the other document) of `coo` go, as the reader of the file or of a part of
    // it finds its reduction: by the reductions and the coupons alone, which no record after the
    // first item changes, so that the parts' threads may ask it while the file's reader groups.
    Destino DestinoDe(const LeitorEcf& leitor, int coo, bool itens) const {
        if (itens)
            if (const auto it = cupomDoCoo_.find(coo); it != cupomDoCoo_.end()) return it->second;
        Destino d;
        if (const RegistroE12* z = leitor.ReducaoDoCoo(coo))
            if (const auto it = diaDaCrz_.find(z->crz); it != diaDaCrz_.end()) d.dia = it->second;
        return d;
    }

    void Guardar(const Destino& d, std::vector<RegistroE15>&& itens) {
        DocumentosEcf& docs = Documentos(d);
        std::vector<RegistroE15>& destino = d.cupom ? docs.cupons[*d.cupom].itens : docs.itensSemCupom;
        if (destino.empty()) {
            destino = std::move(itens);
            return;
        }
        destino.reserve(destino.size() + itens.size());
        std::move(itens.begin(), itens.end(), std::back_inserter(destino));
    }

    void Guardar(const Destino& d, RegistroE16&& outro) { Documentos(d).outros.push_back(std::move(outro)); }

    ArquivoEcf Fim(const LeitorEcf& leitor) {
        GuardarItens(leitor);
        for (const auto& [tipo, n] : leitor.Ignorados()) a_.ignorados[tipo] += n;
        a_.linhas += leitor.Linha();
        return std::move(a_);
    }

    // What the parts read, before Fim with the file's reader.
    void Somar(const LeitorEcf& parte) {
        for (const auto& [tipo, n] : parte.Ignorados()) a_.ignorados[tipo] += n;
        a_.linhas += parte.Linha();
        ++a_.partes;
    }

private:
    DocumentosEcf& Documentos(const Destino& d) { return d.dia ? a_.dias[*d.dia].documentos : a_.semReducao; }

    ArquivoEcf a_;
    std::unordered_map<int, std::size_t> diaDaCrz_;
    // Where each coupon went, by COO.
    std::unordered_map<int, Destino> cupomDoCoo_;
    std::vector<RegistroE15> itens_;
};

// The number of cores this process may run on.
unsigned Nucleos() {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) return static_cast<unsigned>(CPU_COUNT(&cpus));
    return std::max(1U, std::thread::hardware_concurrency());
}

// The start of the first line that starts at byte `corte` of the file or after it; none past the end.
std::optional<std::int64_t> InicioDeLinha(const Descritor& arquivo, std::int64_t corte) {
    char bloco[kMaiorLinha + 2];
    const std::ptrdiff_t lidos = arquivo.LerEm(bloco, sizeof bloco, corte - 1);
    if (lidos <= 0) return std::nullopt;
    const void* nl = std::memchr(bloco, '\n', static_cast<std::size_t>(lidos));
    // A line longer than any record is the reader's to refuse: no part starts inside it.
    if (!nl) return std::nullopt;
    return corte + (static_cast<const char*>(nl) - bloco);
}

// Where the parts of the file after the byte `inicio` start, in a file of `tamanho` bytes: as many
// parts as the cores, up to four, none under 1 MiB.
std::vector<std::int64_t> Cortes(std::int64_t inicio, std::int64_t tamanho) {
    constexpr std::int64_t kMenorParte = std::int64_t{1} << 20;
    const std::int64_t resto = tamanho - inicio;
    const std::int64_t partes = std::min<std::int64_t>({Nucleos(), 4, resto / kMenorParte});
    std::vector<std::int64_t> cortes;
    for (std::int64_t i = 1; i < partes; ++i) cortes.push_back(inicio + resto * i / partes);
    return cortes;
}

}  // namespace

// The items and documents after the first item, from each start on, read by readers of their own,
// one thread each, while the file's reader groups the file up to the first start. A part holds
// what it read until the file's reader is there; it is grouped only if it goes on from where the
// reading before it stopped, as one reader would have gone on.
class LeituraEmPartes {
public:
    // The file read and grouped with its parts from `cortes`, or from as many as the cores allow.
    static ArquivoEcf Ler(const std::filesystem::path& caminho, const FiltroEcf& filtro,
                          const std::optional<std::vector<std::int64_t>>& cortes) {
        LeitorEcf leitor(caminho, filtro);
        Agrupamento grupos;
        const std::int64_t tamanho = leitor.fd_->Tamanho();
        LeituraEmPartes partes(cortes ? cortes->size() : Cortes(0, tamanho).size());
        while (RegistroEcf* r = leitor.Proximo()) {
            // From the first item on, the file's reductions and coupons are known: the parts may start.
            if (!partes.comecadas_ && leitor.ultimoTipo_ >= Ordem("E15"))
                partes.Comecar(leitor, tamanho, grupos, cortes);
            grupos.Guardar(leitor, *r);
        }
        if (!partes.partes_.empty() && !partes.Juntar(leitor, grupos)) {
            leitor.limite_ = -1;
            while (RegistroEcf* r = leitor.Proximo()) grupos.Guardar(leitor, *r);
        }
        return grupos.Fim(leitor);
    }

private:
    struct Parte {
        std::optional<LeitorEcf> leitor;
        // The runs of items and the other documents, in the file's order, with where each goes.
        std::vector<std::pair<Destino, std::variant<std::vector<RegistroE15>, RegistroE16>>> grupos;
        bool lida = false;  // to its end, every record an item or a later document
    };

    // The threads start at once and wait for their parts: woken then, each runs where a core is
    // idle, where a thread started that late would first share the core of the file's reader.
    explicit LeituraEmPartes(std::size_t fios) {
        for (std::size_t i = 0; i < fios; ++i) {
            try {
                fios_.emplace_back([this, i] { Esperar(i); });
            } catch (const std::system_error&) {
                // Fewer threads, fewer parts.
                break;
            }
        }
    }
    ~LeituraEmPartes() {
        {
            const std::lock_guard l(m_);
            parar_ = true;
        }
        cv_.notify_all();
    }
    LeituraEmPartes(const LeituraEmPartes&) = delete;
    LeituraEmPartes& operator=(const LeituraEmPartes&) = delete;

    // The parts from the lines that start at or after each cut past the file's reader and before
    // the file's end, as many as there are threads; the file's reader stops where the first starts.
    void Comecar(LeitorEcf& leitor, std::int64_t tamanho, const Agrupamento& grupos,
                 const std::optional<std::vector<std::int64_t>>& cortes) {
        comecadas_ = true;
        std::vector<std::int64_t> inicios;
        for (const std::int64_t c : cortes ? *cortes : Cortes(leitor.Posicao(), tamanho)) {
            if (c <= leitor.Posicao() || inicios.size() == fios_.size()) continue;
            const std::optional<std::int64_t> inicio = InicioDeLinha(*leitor.fd_, c);
            if (inicio && *inicio < tamanho && (inicios.empty() || *inicio > inicios.back()))
                inicios.push_back(*inicio);
        }
        if (inicios.empty()) return;
        std::vector<Parte> partes(inicios.size());
        for (std::size_t i = 0; i < inicios.size(); ++i) {
            partes[i].leitor.emplace(leitor, inicios[i]);
            if (i + 1 < inicios.size()) partes[i].leitor->limite_ = inicios[i + 1];
        }
        leitor.limite_ = inicios.front();
        {
            const std::lock_guard l(m_);
            partes_ = std::move(partes);
            grupos_ = &grupos;
        }
        cv_.notify_all();
    }

    // Once the file's reader stopped at the first part: the parts' records grouped after the
    // reader's, true; false, with nothing grouped, when a part does not go on from where the
    // reading before it stopped (a line or a type out of place there, or any error in it), which
    // the file's reader then reads for itself.
    bool Juntar(LeitorEcf& leitor, Agrupamento& grupos) {
        for (std::jthread& f : fios_) f.join();
        int ultimoTipo = leitor.ultimoTipo_;
        bool linhaVazia = leitor.linhaVazia_ != 0;
        for (const Parte& p : partes_) {
            if (!p.lida) return false;
            const LeitorEcf& l = *p.leitor;
            if ((l.primeiroTipo_ != 0 && l.primeiroTipo_ < ultimoTipo) || (linhaVazia && l.temTexto_)) return false;
            ultimoTipo = std::max(ultimoTipo, l.ultimoTipo_);
            linhaVazia = l.linhaVazia_ != 0 || (linhaVazia && !l.temTexto_);
        }
        grupos.GuardarItens(leitor);
        for (Parte& p : partes_) {
            for (auto& [destino, registros] : p.grupos)
                std::visit([&grupos, &destino = destino](auto& r) { grupos.Guardar(destino, std::move(r)); },
                           registros);
            grupos.Somar(*p.leitor);
        }
        return true;
    }

    // Thread `i`: its part, once the parts are known, if there is one for it.
    void Esperar(std::size_t i) {
        {
            std::unique_lock l(m_);
            cv_.wait(l, [&] { return parar_ || grupos_; });
            if (parar_ || i >= partes_.size() || !partes_[i].leitor) return;
        }
        LerParte(partes_[i]);
    }

    void LerParte(Parte& p) {
        try {
            std::vector<RegistroE15> itens;
            const auto guardarItens = [&] {
                if (!itens.empty())
                    p.grupos.emplace_back(grupos_->DestinoDe(*p.leitor, itens.front().coo, true), NoTamanho(itens));
            };
            while (RegistroEcf* r = p.leitor->Proximo()) {
                if (parar_) return;
                if (RegistroE15* i = std::get_if<RegistroE15>(r)) {
                    ConferirCasas(*p.leitor, *i);
                    if (!itens.empty() && i->coo != itens.front().coo) guardarItens();
                    itens.push_back(std::move(*i));
                    continue;
                }
                guardarItens();
                // Reductions, totalizers and coupons come only before the items: the file's reader judges them.
                RegistroE16* outro = std::get_if<RegistroE16>(r);
                if (!outro) return;
                p.grupos.emplace_back(grupos_->DestinoDe(*p.leitor, outro->coo, false), std::move(*outro));
            }
            guardarItens();
            p.lida = true;
        } catch (...) {
            // The file's reader reads the part again and raises its error in its own words.
        }
    }

    bool comecadas_ = false;  // the file's reader's own: the parts were looked for
    std::vector<Parte> partes_;
    const Agrupamento* grupos_ = nullptr;  // set with the parts, under m_
    std::atomic<bool> parar_{false};
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::jthread> fios_;  // last: joined before what they read goes
};

ArquivoEcf LerArquivoEcf(const std::filesystem::path& caminho, const FiltroEcf& filtro) {
    return LeituraEmPartes::Ler(caminho, filtro, std::nullopt);
}

ArquivoEcf LerArquivoEcf(const std::filesystem::path& caminho, const FiltroEcf& filtro,
                         const std::vector<std::int64_t>& cortes) {
    return LeituraEmPartes::Ler(caminho, filtro, cortes);
}

ArquivoEcf LerArquivoEcf(std::istream& entrada, const std::string& nome, const FiltroEcf& filtro) {
    LeitorEcf leitor(entrada, nome, filtro);
    Agrupamento grupos;
    while (RegistroEcf* r = leitor.Proximo()) grupos.Guardar(leitor, *r);
    return grupos.Fim(leitor);
}
