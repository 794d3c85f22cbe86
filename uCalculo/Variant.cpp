/*
 * Converts, adds and compares values that carry their own kind. Addition and comparison settle
 * null first, then let money draw the other operand into money, keep two integers in 64 bits and
 * take whatever is left as doubles. Text becomes a number through TextoParaNumero, so its meaning
 * depends on the current decimal separator.
 */
#include "Variant.h"

#include <cmath>
#include <string>

#include "Erro.h"
#include "Estendido.h"
#include "Textos.h"

namespace {

[[noreturn]] void NaoConverte(Variant::Tipo de, Variant::Tipo para) {
    throw Erro(std::string("Could not convert variant of type (") + Variant::NomeDoTipo(de) + ") into type (" +
               Variant::NomeDoTipo(para) + ")");
}

[[noreturn]] void Transborda(Variant::Tipo de, Variant::Tipo para) {
    throw Erro(std::string("Overflow while converting variant of type (") + Variant::NomeDoTipo(de) + ") into type (" +
               Variant::NomeDoTipo(para) + ")");
}

// A text is read as a number under the current decimal separator.
long double Ler(const std::string& texto, Variant::Tipo para) {
    // The reader's message is replaced by one that names the kinds. A text too large for extended,
    // such as "1E5000", therefore counts as not convertible, not as an overflow.
    try {
        return TextoParaNumero(texto);
    } catch (const Erro&) {
        NaoConverte(Variant::Tipo::Text, para);
    }
}

// A NAN is an invalid comparison; INF and values beyond the count's range overflow.
Currency ParaMoeda(long double x, Variant::Tipo de) {
    if (std::isnan(x)) throw Erro(kInvalidOp);
    std::int64_t contagem;
    if (!estendido::ArredondarSemErro(x * 10000, contagem)) Transborda(de, Variant::Tipo::Currency);
    return Currency::FromCount(contagem);
}

bool EhMoeda(const Variant& v) { return v.tipo() == Variant::Tipo::Currency; }

}  // namespace

const char* Variant::NomeDoTipo(Tipo t) {
    switch (t) {
        case Tipo::Null: return "Null";
        case Tipo::Integer: return "Int64";
        case Tipo::Double: return "Double";
        case Tipo::Currency: return "Currency";
        case Tipo::Text: break;
    }
    return "UString";
}

Currency Variant::ToCurrency() const {
    switch (tipo()) {
        case Tipo::Null: NaoConverte(Tipo::Null, Tipo::Currency);
        case Tipo::Integer: {
            std::int64_t contagem;
            // An integer of 10^15 would need a count of 10^19, above the 64-bit limit of about
            // 9.22 × 10^18.
            if (__builtin_mul_overflow(Inteiro(), std::int64_t{10000}, &contagem))
                Transborda(Tipo::Integer, Tipo::Currency);
            return Currency::FromCount(contagem);
        }
        case Tipo::Double: return ParaMoeda(Real(), Tipo::Double);
        case Tipo::Currency: return Moeda();
        case Tipo::Text: break;
    }
    // Text goes from extended to the count without being narrowed to a double first.
    return ParaMoeda(Ler(Texto(), Tipo::Currency), Tipo::Text);
}

double Variant::ToDouble() const {
    switch (tipo()) {
        case Tipo::Null: NaoConverte(Tipo::Null, Tipo::Double);
        case Tipo::Integer: return static_cast<double>(Inteiro());
        case Tipo::Double: return Real();
        case Tipo::Currency: return MoedaParaNumero(Moeda());
        case Tipo::Text: break;
    }
    const auto d = static_cast<double>(Ler(Texto(), Tipo::Double));
    // "1E400" fits extended but not a double, so narrowing makes it INF.
    if (std::isinf(d)) Transborda(Tipo::Text, Tipo::Double);
    return d;
}

// Kinds the fiscal paths never add (text without Currency) are taken as doubles.
Variant& Variant::operator+=(const Variant& direita) {
    // Has to come first, because both conversions raise on null.
    if (IsNull() || direita.IsNull()) {
        valor_ = std::monostate{};
    } else if (EhMoeda(*this) || EhMoeda(direita)) {
        valor_ = ToCurrency() + direita.ToCurrency();
    } else if (tipo() == Tipo::Integer && direita.tipo() == Tipo::Integer) {
        std::int64_t soma;
        // The sum goes to a local, so an overflow leaves the left value unchanged.
        if (__builtin_add_overflow(Inteiro(), direita.Inteiro(), &soma)) throw Erro(kInvalidOp);
        valor_ = soma;
    } else {
        // Two texts are added as numbers, not joined: "1" and "2" give 3.
        const long double soma = static_cast<long double>(ToDouble()) + static_cast<long double>(direita.ToDouble());
        valor_ = static_cast<double>(soma);
    }
    return *this;
}

bool operator>(const Variant& esquerda, const Variant& direita) {
    // Covers null against null too; after the next line no null reaches the conversions.
    if (esquerda.IsNull()) return false;
    if (direita.IsNull()) return true;
    if (EhMoeda(esquerda) || EhMoeda(direita)) return esquerda.ToCurrency() > direita.ToCurrency();
    // Doubles could not tell 9007199254740993 from 9007199254740992.
    if (esquerda.tipo() == Variant::Tipo::Integer && direita.tipo() == Variant::Tipo::Integer)
        return esquerda.Inteiro() > direita.Inteiro();
    const double a = esquerda.ToDouble();
    const double b = direita.ToDouble();
    // Without this a NAN would just compare as not greater.
    if (std::isnan(a) || std::isnan(b)) throw Erro(kInvalidOp);
    return a > b;
}

std::string Variant::ToString() const {
    switch (tipo()) {
        case Tipo::Null: return {};
        case Tipo::Integer: return std::to_string(Inteiro());
        case Tipo::Double: return NumeroParaTexto(Real());
        case Tipo::Currency: return MoedaParaTexto(Moeda());
        case Tipo::Text: return Texto();
    }
    return {};
}
